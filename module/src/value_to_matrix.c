/* Values that are not strings to double matrices, through the NumPy array they read as. */
#include "from_python.h"


/* True when some imaginary part is not zero; NaN counts, so it is kept. */
static int has_imaginary_part(PyArrayObject *values)
{
    const double *parts = PyArray_DATA(values);
    npy_intp count = PyArray_MultiplyList(PyArray_DIMS(values), PyArray_NDIM(values));
    for (npy_intp i = 0; i < count; ++i)
        if (parts[2 * i + 1] != 0.0)
            return 1;
    return 0;
}

/* Numbers, sequences, ndarray subclasses: made a complex array by NumPy, and seen through
   its real halves (a strided view, not a cast copy) when no imaginary part is set. */
static PyArrayObject *object_to_array(PyObject *value)
{
    PyArrayObject *values =
        (PyArrayObject *)PyArray_ContiguousFromObject(value, NPY_CDOUBLE, 0, 0);
    if (values == NULL || has_imaginary_part(values))
        return values;
    PyObject *real = PyObject_GetAttrString((PyObject *)values, "real");
    Py_DECREF(values);
    return (PyArrayObject *)real;
}

PyArrayObject *value_to_array(PyObject *value)
{
    /* Only a plain ndarray is read in place; a subclass may redefine what its data means. */
    if (PyArray_CheckExact(value)) {
        Py_INCREF(value);
        return (PyArrayObject *)value;
    }
    return object_to_array(value);
}
