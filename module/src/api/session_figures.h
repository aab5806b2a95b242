/* Session.figures: the engine's open figures as tellurix.Picture objects. */
#ifndef TELLURIX_SESSION_FIGURES_H
#define TELLURIX_SESSION_FIGURES_H

#include <Python.h>

/* A list of Pictures of every figure open in session, lowest number first, closing them in
   the engine when close_them is true; timeout (seconds, or None) limits the drawing as it
   limits call(). They come through the session's own call(), so they travel like any other
   value, over ssh or a command line too. */
PyObject *session_figures(PyObject *session, PyObject *picture_type, int close_them,
                          PyObject *timeout);

#endif
