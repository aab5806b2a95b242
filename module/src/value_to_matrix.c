/* Values that are not strings to double matrices. */
#include "from_python.h"

#include "errors.h"

mxArray *value_to_matrix(PyObject *value)
{
    if (!tellurix_numpy_ready()) {
        set_error_plain("Unable to perform this function without NumPy installed");
        return NULL;
    }
    /* Only a plain ndarray is read in place; a subclass may redefine what its data means. */
    if (PyArray_CheckExact(value))
        return array_to_matrix((PyArrayObject *)value);
    return object_to_matrix(value);
}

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

mxArray *object_to_matrix(PyObject *value)
{
    PyArrayObject *values =
        (PyArrayObject *)PyArray_ContiguousFromObject(value, NPY_CDOUBLE, 0, 0);
    if (values == NULL)
        return NULL;
    mxArray *matrix;
    if (has_imaginary_part(values)) {
        matrix = array_to_matrix(values);
    } else {
        /* The real halves, read in place through a strided view rather than cast to a copy. */
        PyObject *real = PyObject_GetAttrString((PyObject *)values, "real");
        matrix = real == NULL ? NULL : array_to_matrix((PyArrayObject *)real);
        Py_XDECREF(real);
    }
    Py_DECREF(values);
    return matrix;
}
