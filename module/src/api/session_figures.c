/* Session.figures: __engine_figures__ in the engine renders, call() brings the bytes. */
#include "session_figures.h"
#include "messages.h"

#include "picture.h"

/* One struct of __engine_figures__'s cell (number, png, width, height) as a Picture. */
static PyObject *picture_of_entry(PyObject *picture_type, PyObject *entry)
{
    /* PyDict_GetItemString returns a borrowed reference or NULL, so a non-dict entry and a missing
       key both end in the same entry error. */
    PyObject *png = PyDict_Check(entry) ? PyDict_GetItemString(entry, "png") : NULL;
    PyObject *number = PyDict_Check(entry) ? PyDict_GetItemString(entry, "number") : NULL;
    if (png == NULL || number == NULL) {
        raise_message(MESSAGE_FIGURE_ENTRY);
        return NULL;
    }
    /* Truncates toward zero, so a figure number of 3.0 becomes 3. */
    PyObject *whole_number = PyNumber_Long(number);  /* Octave's numbers are doubles */
    if (whole_number == NULL)
        return NULL;
    PyObject *picture = picture_from_png(picture_type, png, whole_number);
    Py_DECREF(whole_number);
    return picture;
}

/* session.call("__engine_figures__", close_them, timeout=timeout) */
static PyObject *render(PyObject *session, int close_them, PyObject *timeout)
{
    PyObject *call = PyObject_GetAttrString(session, "call");
    PyObject *args = Py_BuildValue("(sO)", TELLURIX_FIGURES_FUNCTION, close_them ? Py_True : Py_False);
    PyObject *kwargs = Py_BuildValue("{sO}", "timeout", timeout);
    /* If any piece failed to build, the call is skipped and that piece's error stays set. */
    PyObject *found = call && args && kwargs ? PyObject_Call(call, args, kwargs) : NULL;
    Py_XDECREF(call);
    Py_XDECREF(args);
    Py_XDECREF(kwargs);
    return found;
}

PyObject *session_figures(PyObject *session, PyObject *picture_type, int close_them,
                          PyObject *timeout)
{
    PyObject *found = render(session, close_them, timeout);
    if (found == NULL)
        return NULL;
    /* Lists and tuples are used as they are and other iterables become a list; a value that is not
       iterable raises TypeError with this text. */
    PyObject *entries = PySequence_Fast(found, TELLURIX_FIGURES_FUNCTION " gave no list");
    Py_DECREF(found);
    if (entries == NULL)
        return NULL;
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(entries);
    PyObject *pictures = PyList_New(count);
    /* PyList_New fills the slots with NULL, so a list dropped partway releases only the pictures
       already placed; a count of 0 gives an empty list. */
    for (Py_ssize_t i = 0; pictures != NULL && i < count; ++i) {
        PyObject *picture = picture_of_entry(picture_type, PySequence_Fast_GET_ITEM(entries, i));
        if (picture == NULL)
            Py_CLEAR(pictures);
        else
            PyList_SET_ITEM(pictures, i, picture);
    }
    Py_DECREF(entries);
    return pictures;
}
