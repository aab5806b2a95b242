/* The five functions' value policy over the converters in numeric_values.c and
   text_values.c. */
#include "module_function_values.h"

#include <string.h>

#include "messages.h"
#include "value_conversion.h"

/* A char array's bytes, column by column, up to the first NUL, through the MX API's own
   string extraction. */
static PyObject *text_of(const mxArray *matrix)
{
    size_t size = mxGetM(matrix) * mxGetN(matrix) + 1;
    char *buffer = mxCalloc(size, 1);
    if (buffer == NULL)
        return raise_message(MESSAGE_OUT_OF_MATLAB_MEMORY);
    PyObject *text = mxGetString(matrix, buffer, size) != 0
                         ? raise_message(MESSAGE_STRING_UNEXTRACTED)
                         : text_from_bytes(buffer, strlen(buffer));
    mxFree(buffer);
    return text;
}

/* A row or a column becomes a vector (1-by-0 and 0-by-1 an empty one), anything else keeps
   its two dimensions. */
static PyObject *array_of(const mxArray *matrix)
{
    if (mxGetNumberOfDimensions(matrix) > 2)
        return raise_message(MESSAGE_GET_RANK);
    const mwSize *dims = mxGetDimensions(matrix);
    npy_intp shape[2] = {(npy_intp)dims[0], (npy_intp)dims[1]};
    int rank = 2;
    if (dims[0] == 1 || dims[1] == 1) {
        rank = 1;
        shape[0] = (npy_intp)(dims[0] * dims[1]);
    }
    return numeric_to_array(matrix, rank, shape);
}

PyObject *module_get_value(const mxArray *matrix)
{
    if (mxIsChar(matrix))
        return text_of(matrix);
    if (mxIsDouble(matrix))
        return array_of(matrix);
    return raise_message(MESSAGE_GET_UNSUPPORTED);
}

mxArray *module_put_text(PyObject *text)
{
    PyObject *bytes = text_bytes(text);
    if (bytes == NULL)
        return NULL;
    mxArray *matrix = mxCreateString(PyBytes_AS_STRING(bytes));
    Py_DECREF(bytes);
    if (matrix == NULL)
        raise_message(MESSAGE_STRING_UNMADE);
    return matrix;
}

/* True when some imaginary part is not zero; NaN counts, so it is kept. */
static int has_imaginary_part(PyArrayObject *values)
{
    const double *parts = PyArray_DATA(values);
    npy_intp count = PyArray_SIZE(values);
    for (npy_intp i = 0; i < count; ++i)
        if (parts[2 * i + 1] != 0.0)
            return 1;
    return 0;
}

PyArrayObject *module_put_array(PyObject *value)
{
    /* Only a plain ndarray is read in place; a subclass may redefine what its data means. */
    if (PyArray_CheckExact(value))
        return (PyArrayObject *)Py_NewRef(value);
    /* Seen through its real halves (a strided view, not a cast copy) when no imaginary part
       is set. */
    PyArrayObject *values =
        (PyArrayObject *)PyArray_ContiguousFromObject(value, NPY_CDOUBLE, 0, 0);
    if (values == NULL || has_imaginary_part(values))
        return values;
    PyObject *real = PyObject_GetAttrString((PyObject *)values, "real");
    Py_DECREF(values);
    return (PyArrayObject *)real;
}

/* A vector of length k as a k-by-1 view of it, which the converters make a k-by-1 matrix. */
static PyArrayObject *as_column(PyArrayObject *array)
{
    if (PyArray_NDIM(array) != 1)
        return (PyArrayObject *)Py_NewRef(array);
    npy_intp dims[2] = {PyArray_DIM(array, 0), 1};
    PyArray_Dims shape = {dims, 2};
    return (PyArrayObject *)PyArray_Newshape(array, &shape, NPY_CORDER);
}

mxArray *module_put_matrix(PyArrayObject *array, Engine *engine)
{
    if (PyArray_NDIM(array) > 2) {
        raise_message(MESSAGE_PUT_RANK);
        return NULL;
    }
    /* Booleans, integers, floats and complex of every width; not objects, strings, void,
       dates or user types. */
    if (!PyTypeNum_ISNUMBER(PyArray_TYPE(array))) {
        raise_message(MESSAGE_PUT_NON_NUMERIC);
        return NULL;
    }
    /* A zero-stride view can claim more elements than the machine holds, which a shared
       region would grow to hold. */
    if (!double_copy_fits(array)) {
        raise_message(MESSAGE_OUT_OF_MATLAB_MEMORY);
        return NULL;
    }
    PyArrayObject *column = as_column(array);
    if (column == NULL)
        return NULL;
    mxArray *matrix = array_to_double_mx(column, engine);
    Py_DECREF(column);
    if (matrix == NULL && !PyErr_Occurred())
        raise_message(MESSAGE_OUT_OF_MATLAB_MEMORY);
    return matrix;
}
