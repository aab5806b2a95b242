// Octave's octave::opengl_functions, as its own build declared it: the configuration macros its
// header tests, then the header of the installed version (taken unchanged from that version's
// source; configure picks the folder, see server/octave/octave-versions/README.md).
#ifndef TELLURIX_ENGINE_OCTAVEOPENGL_H
#define TELLURIX_ENGINE_OCTAVEOPENGL_H

#ifndef HAVE_OPENGL
#define HAVE_OPENGL 1
#endif
#ifndef HAVE_GL_GL_H
#define HAVE_GL_GL_H 1
#endif
#ifndef HAVE_GL_GLU_H
#define HAVE_GL_GLU_H 1
#endif
#ifndef HAVE_GL_GLEXT_H
#define HAVE_GL_GLEXT_H 1
#endif
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif

#include "oct-opengl.h"  // from the installed version's folder in server/octave/octave-versions/

#endif
