/* Shapes and element order between NumPy and the engine. */
#include "column_major.h"
#include "messages.h"


/* Dimension 0 varies fastest. For shape (2,3) and k=3: 3%2=1 gives one stride of dimension 0 and k
   becomes 1; then 1%3=1 gives one stride of dimension 1. That is element [1,1]. */
npy_intp column_major_offset(PyArrayObject *array, npy_intp k)
{
    npy_intp offset = 0;
    for (int d = 0; d < PyArray_NDIM(array); ++d) {
        npy_intp size = PyArray_DIM(array, d);
        offset += (k % size) * PyArray_STRIDE(array, d);
        k /= size;
    }
    return offset;
}

int engine_dims_of(PyArrayObject *array, mwSize *dims)
{
    int rank = PyArray_NDIM(array);
    /* A scalar becomes 1-by-1 and a length-n vector becomes 1-by-n, so the engine always gets at
       least two dimensions. */
    if (rank < 2) {
        dims[0] = 1;
        dims[1] = rank == 1 ? (mwSize)PyArray_DIM(array, 0) : 1;
        return 2;
    }
    for (int d = 0; d < rank; ++d)
        dims[d] = (mwSize)PyArray_DIM(array, d);
    return rank;
}

int numpy_shape_of(const mxArray *array, npy_intp *shape)
{
    mwSize rank = mxGetNumberOfDimensions(array);
    /* Checked before anything is copied, so shape never receives more than NPY_MAXDIMS entries. */
    if (rank > NPY_MAXDIMS) {
        raise_message(MESSAGE_TOO_MANY_DIMENSIONS, (size_t)rank);
        return -1;
    }
    const mwSize *dims = mxGetDimensions(array);
    for (mwSize d = 0; d < rank; ++d)
        shape[d] = (npy_intp)dims[d];
    return (int)rank;
}

PyArrayObject *column_major_view(void *data, int type, int rank, const npy_intp *shape,
                                 int writeable)
{
    /* With NULL strides and F_CONTIGUOUS, NumPy computes column-major strides itself. The view
       does not own data. */
    int flags = NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED | (writeable ? NPY_ARRAY_WRITEABLE : 0);
    return (PyArrayObject *)PyArray_New(&PyArray_Type, rank, (npy_intp *)shape, type, NULL, data,
                                        0, flags, NULL);
}

PyArrayObject *complex_half(PyArrayObject *array, int half)
{
    /* Each half has the component type: complex64 gives float32, complex128 gives float64, and
       anything else gives long double. */
    PyArray_Descr *part = PyArray_DescrFromType(PyArray_TYPE(array) == NPY_CFLOAT     ? NPY_FLOAT
                                                : PyArray_TYPE(array) == NPY_CDOUBLE  ? NPY_DOUBLE
                                                                                      : NPY_LONGDOUBLE);
    if (part == NULL)
        return NULL;
    /* A byte-swapped array's halves are swapped as well, so the part descriptor gets the same byte
       order. */
    if (!PyArray_ISNOTSWAPPED(array)) {
        Py_SETREF(part, PyArray_DescrNewByteorder(part, NPY_SWAP));
        if (part == NULL)
            return NULL;
    }
    /* The imaginary half starts half an item in (8 bytes for complex128). The view keeps the
       array's strides, so each step still moves one whole complex element. */
    char *start = PyArray_BYTES(array) + (half ? PyArray_ITEMSIZE(array) / 2 : 0);
    PyArrayObject *view = (PyArrayObject *)PyArray_NewFromDescr(
        &PyArray_Type, part, PyArray_NDIM(array), PyArray_DIMS(array), PyArray_STRIDES(array),
        start, 0, NULL);
    /* PyArray_SetBaseObject takes the new reference even when it fails, and the view is then
       dropped. */
    if (view != NULL && PyArray_SetBaseObject(view, Py_NewRef(array)) < 0)
        Py_CLEAR(view);
    return view;
}
