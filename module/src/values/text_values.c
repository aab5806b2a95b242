/* Char arrays both ways. A one-row char array is a str; any other shape is a NumPy array of
   str, one per row (the rows run along the second dimension), shaped like the remaining
   dimensions. Text is UTF-8 in the engine; bytes that are not UTF-8 come back as lone
   surrogates (surrogateescape), so they go back as the same bytes. */
#include "value_conversion.h"
#include "messages.h"

#include <string.h>

#include "column_major.h"

PyObject *text_from_bytes(const char *bytes, size_t length)
{
    return PyUnicode_DecodeUTF8(bytes, (Py_ssize_t)length, "surrogateescape");
}

PyObject *text_bytes(PyObject *text)
{
    if (PyUnicode_Check(text))
        return PyUnicode_AsEncodedString(text, "utf-8", "surrogateescape");
    if (PyBytes_Check(text))
        return Py_NewRef(text);
    raise_message(MESSAGE_TYPE_NOT_CONVERTIBLE, Py_TYPE(text)->tp_name);
    return NULL;
}

mxArray *text_to_mx(PyObject *text)
{
    PyObject *bytes = text_bytes(text);
    if (bytes == NULL)
        return NULL;
    mwSize dims[2] = {1, (mwSize)PyBytes_GET_SIZE(bytes)};
    mxArray *matrix = mxCreateCharArray(2, dims);
    if (matrix != NULL)
        memcpy(mxGetChars(matrix), PyBytes_AS_STRING(bytes), dims[1]);
    else
        PyErr_NoMemory();
    Py_DECREF(bytes);
    return matrix;
}

/* Rows in an array of str: rows along dimension 0 of the array, each row's characters
   along the engine's second dimension; short rows are padded with spaces, as Octave's char()
   pads them. */
mxArray *text_array_to_mx(PyArrayObject *array)
{
    int rank = PyArray_NDIM(array);
    if (rank == 0) {
        PyObject *item = PyArray_GETITEM(array, PyArray_DATA(array));
        mxArray *matrix = item == NULL ? NULL : text_to_mx(item);
        Py_XDECREF(item);
        return matrix;
    }
    npy_intp count = PyArray_SIZE(array);
    PyObject *rows = PyList_New(count);
    if (rows == NULL)
        return NULL;
    size_t width = 0;
    for (npy_intp k = 0; k < count; ++k) {
        PyObject *item = PyArray_GETITEM(array, PyArray_BYTES(array) + column_major_offset(array, k));
        PyObject *bytes = item == NULL ? NULL : text_bytes(item);
        Py_XDECREF(item);
        if (bytes == NULL) {
            Py_DECREF(rows);
            return NULL;
        }
        if ((size_t)PyBytes_GET_SIZE(bytes) > width)
            width = (size_t)PyBytes_GET_SIZE(bytes);
        PyList_SET_ITEM(rows, k, bytes);
    }
    mwSize dims[NPY_MAXDIMS + 1];
    dims[0] = (mwSize)PyArray_DIM(array, 0);
    dims[1] = width;
    for (int d = 1; d < rank; ++d)
        dims[d + 1] = (mwSize)PyArray_DIM(array, d);
    mxArray *matrix = mxCreateCharArray((mwSize)rank + 1, dims);
    if (matrix == NULL) {
        Py_DECREF(rows);
        PyErr_NoMemory();
        return NULL;
    }
    char *chars = mxGetChars(matrix);
    size_t height = dims[0];
    for (npy_intp k = 0; k < count; ++k) {
        PyObject *bytes = PyList_GET_ITEM(rows, k);
        const char *row = PyBytes_AS_STRING(bytes);
        size_t length = (size_t)PyBytes_GET_SIZE(bytes);
        size_t first = (size_t)k % height + height * width * ((size_t)k / height);
        for (size_t c = 0; c < width; ++c)
            chars[first + height * c] = c < length ? row[c] : ' ';
    }
    Py_DECREF(rows);
    return matrix;
}

PyObject *text_to_python(const mxArray *matrix)
{
    const mwSize *dims = mxGetDimensions(matrix);
    mwSize rank = mxGetNumberOfDimensions(matrix);
    const char *chars = mxGetChars(matrix);
    if (rank == 2 && dims[0] == 1)
        return text_from_bytes(chars, dims[1]);
    /* One str per row, in an object array shaped like every dimension but the second. */
    npy_intp shape[NPY_MAXDIMS];
    if (rank > NPY_MAXDIMS) {
        raise_message(MESSAGE_CHAR_TOO_MANY_DIMENSIONS);
        return NULL;
    }
    shape[0] = (npy_intp)dims[0];
    for (mwSize d = 2; d < rank; ++d)
        shape[d - 1] = (npy_intp)dims[d];
    PyArrayObject *rows = (PyArrayObject *)PyArray_SimpleNew((int)rank - 1, shape, NPY_OBJECT);
    if (rows == NULL)
        return NULL;
    size_t height = dims[0], width = dims[1];
    char *row = PyMem_Malloc(width + 1);
    npy_intp count = PyArray_SIZE(rows);
    for (npy_intp k = 0; row != NULL && k < count; ++k) {
        size_t first = (size_t)k % height + height * width * ((size_t)k / height);
        for (size_t c = 0; c < width; ++c)
            row[c] = chars[first + height * c];
        PyObject *text = text_from_bytes(row, width);
        if (text == NULL || PyArray_SETITEM(rows, PyArray_BYTES(rows) + column_major_offset(rows, k), text) < 0) {
            Py_XDECREF(text);
            PyMem_Free(row);
            Py_DECREF(rows);
            return NULL;
        }
        Py_DECREF(text);
    }
    if (row == NULL) {
        Py_DECREF(rows);
        return PyErr_NoMemory();
    }
    PyMem_Free(row);
    PyObject *result = PyObject_CallMethod((PyObject *)rows, "astype", "O", (PyObject *)&PyUnicode_Type);
    Py_DECREF(rows);
    return result;
}
