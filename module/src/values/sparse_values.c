/* Sparse matrices both ways, as SciPy's compressed-column matrices. SciPy is needed only
   when a sparse value is met: a get without it fails with a clear error, and a put can only
   be handed a sparse matrix where SciPy is already loaded. */
#include "value_conversion.h"
#include "messages.h"

#include <string.h>

/* Index arrays as int64, whatever SciPy chose. */
static PyArrayObject *int64_array(PyObject *owner, const char *name)
{
    PyObject *attribute = PyObject_GetAttrString(owner, name);
    if (attribute == NULL)
        return NULL;
    PyArrayObject *array = (PyArrayObject *)PyArray_FROMANY(attribute, NPY_INT64, 1, 1,
                                                            NPY_ARRAY_CARRAY_RO);
    Py_DECREF(attribute);
    return array;
}

/* Values as a C-contiguous 1-D array of the type the engine keeps them in. */
static PyArrayObject *values_array(PyObject *data, int is_logical, int is_complex)
{
    int type = is_logical ? NPY_BOOL : is_complex ? NPY_CDOUBLE : NPY_DOUBLE;
    return (PyArrayObject *)PyArray_FROMANY(data, type, 1, 1, NPY_ARRAY_CARRAY_RO);
}

static void copy_values(mxArray *matrix, PyArrayObject *values, int is_logical, int is_complex)
{
    npy_intp count = PyArray_DIM(values, 0);
    if (is_logical) {
        memcpy(mxGetData(matrix), PyArray_DATA(values), (size_t)count);
        return;
    }
    const double *pairs = PyArray_DATA(values);
    double *real = mxGetPr(matrix), *imag = mxGetPi(matrix);
    for (npy_intp k = 0; k < count; ++k) {
        real[k] = pairs[is_complex ? 2 * k : k];
        if (is_complex)
            imag[k] = pairs[2 * k + 1];
    }
}

/* What makes a compressed-column matrix whole, checked before anything is copied: a SciPy
   subclass (or its tocsc) may hand over arrays whose lengths disagree. -1 when it is whole,
   else the message saying what is wrong with it. */
static int csc_fault(Py_ssize_t rows, Py_ssize_t cols, PyArrayObject *values,
                             PyArrayObject *indices, PyArrayObject *starts)
{
    if (rows < 0 || cols < 0)
        return MESSAGE_SPARSE_NEGATIVE_DIMENSION;
    if (PyArray_DIM(starts, 0) != cols + 1)
        return MESSAGE_SPARSE_STARTS_LENGTH;
    const npy_int64 *start = PyArray_DATA(starts), *row = PyArray_DATA(indices);
    npy_intp nnz = PyArray_DIM(indices, 0);
    if (PyArray_DIM(values, 0) != nnz)
        return MESSAGE_SPARSE_LENGTHS_DIFFER;
    if (start[0] != 0 || start[cols] != nnz)
        return MESSAGE_SPARSE_STARTS_RANGE;
    for (Py_ssize_t c = 0; c < cols; ++c)
        if (start[c] > start[c + 1])
            return MESSAGE_SPARSE_STARTS_DECREASE;
    for (Py_ssize_t c = 0; c < cols; ++c) {
        for (npy_int64 k = start[c]; k < start[c + 1]; ++k)
            if (row[k] < 0 || row[k] >= rows || (k > start[c] && row[k] <= row[k - 1]))
                return MESSAGE_SPARSE_ROWS_ORDER;
    }
    return -1;
}

static mxArray *csc_to_mx(PyObject *csc)
{
    PyObject *shape = PyObject_GetAttrString(csc, "shape");
    PyObject *data = PyObject_GetAttrString(csc, "data");
    PyArrayObject *indices = int64_array(csc, "indices");
    PyArrayObject *starts = int64_array(csc, "indptr");
    Py_ssize_t rows = 0, cols = 0;
    mxArray *matrix = NULL;
    PyArrayObject *values = NULL;
    if (shape != NULL && data != NULL && indices != NULL && starts != NULL &&
        PyArg_ParseTuple(shape, "nn", &rows, &cols) && PyArray_Check(data)) {
        int type = PyArray_TYPE((PyArrayObject *)data);
        int is_logical = type == NPY_BOOL, is_complex = PyTypeNum_ISCOMPLEX(type);
        values = values_array(data, is_logical, is_complex);
        int fault = values == NULL ? -1 : csc_fault(rows, cols, values, indices, starts);
        mwSize nnz = (mwSize)PyArray_DIM(indices, 0);
        if (values == NULL) {
            /* NumPy's error stands */
        } else if (fault >= 0) {
            raise_message((message_id)fault);
        } else if ((matrix = is_logical ? mxCreateSparseLogicalMatrix((mwSize)rows, (mwSize)cols, nnz)
                                        : mxCreateSparse((mwSize)rows, (mwSize)cols, nnz,
                                                         is_complex ? mxCOMPLEX : mxREAL)) == NULL) {
            PyErr_NoMemory();
        } else {
            copy_values(matrix, values, is_logical, is_complex);
            memcpy(mxGetIr(matrix), PyArray_DATA(indices), nnz * sizeof(mwIndex));
            memcpy(mxGetJc(matrix), PyArray_DATA(starts), ((size_t)cols + 1) * sizeof(mwIndex));
        }
    } else if (!PyErr_Occurred()) {
        raise_message(MESSAGE_SPARSE_DATA_NOT_ARRAY);
    }
    Py_XDECREF(shape);
    Py_XDECREF(data);
    Py_XDECREF(values);
    Py_XDECREF(indices);
    Py_XDECREF(starts);
    return matrix;
}

mxArray *sparse_to_mx(PyObject *value, int *is_sparse)
{
    *is_sparse = 0;
    PyObject *name = PyUnicode_FromString("scipy.sparse");
    if (name == NULL)
        return NULL;
    PyObject *module = PyImport_GetModule(name);
    Py_DECREF(name);
    if (module == NULL)
        return NULL;  /* not loaded: value cannot be one of its matrices */
    PyObject *check = PyObject_CallMethod(module, "issparse", "O", value);
    Py_DECREF(module);
    if (check == NULL)
        return NULL;
    *is_sparse = PyObject_IsTrue(check);
    Py_DECREF(check);
    if (!*is_sparse)
        return NULL;
    /* A compressed-column copy with its duplicates summed and rows sorted, as Octave keeps. */
    PyObject *csc = PyObject_CallMethod(value, "tocsc", "O", Py_True);
    PyObject *done = csc == NULL ? NULL : PyObject_CallMethod(csc, "sum_duplicates", NULL);
    mxArray *matrix = done == NULL ? NULL : csc_to_mx(csc);
    Py_XDECREF(done);
    Py_XDECREF(csc);
    return matrix;
}

/* A 1-D array of count elements of type over data (copied). */
static PyObject *array_copy(const void *data, npy_intp count, int type, size_t element)
{
    PyObject *array = PyArray_SimpleNew(1, &count, type);
    if (array != NULL && count > 0)
        memcpy(PyArray_DATA((PyArrayObject *)array), data, (size_t)count * element);
    return array;
}

PyObject *sparse_to_python(const mxArray *matrix, tellurix_state *state)
{
    PyObject *module = PyImport_ImportModule("scipy.sparse");
    if (module == NULL) {
        PyErr_Clear();
        return raise_engine_message(state, 0, MESSAGE_SPARSE_NEEDS_SCIPY);
    }
    npy_intp rows = (npy_intp)mxGetM(matrix), cols = (npy_intp)mxGetN(matrix);
    const mwIndex *starts = mxGetJc(matrix);
    npy_intp nnz = (npy_intp)starts[cols];
    int is_logical = mxIsLogical(matrix), is_complex = mxIsComplex(matrix);
    PyObject *data;
    if (is_logical) {
        data = array_copy(mxGetData(matrix), nnz, NPY_BOOL, 1);
    } else {
        data = PyArray_SimpleNew(1, &nnz, is_complex ? NPY_CDOUBLE : NPY_DOUBLE);
        double *out = data == NULL ? NULL : PyArray_DATA((PyArrayObject *)data);
        for (npy_intp k = 0; out != NULL && k < nnz; ++k) {
            if (is_complex) {
                out[2 * k] = mxGetPr(matrix)[k];
                out[2 * k + 1] = mxGetPi(matrix)[k];
            } else {
                out[k] = mxGetPr(matrix)[k];
            }
        }
    }
    PyObject *indices = array_copy(mxGetIr(matrix), nnz, NPY_INT64, sizeof(mwIndex));
    PyObject *pointers = array_copy(starts, cols + 1, NPY_INT64, sizeof(mwIndex));
    PyObject *result = NULL;
    if (data != NULL && indices != NULL && pointers != NULL)
        result = PyObject_CallMethod(module, "csc_matrix", "((OOO)(nn))", data, indices,
                                     pointers, rows, cols);
    Py_XDECREF(data);
    Py_XDECREF(indices);
    Py_XDECREF(pointers);
    Py_DECREF(module);
    return result;
}
