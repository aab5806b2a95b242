/* NumPy array to double matrix, read in place whatever its strides. Native float64 and
   complex128 go through our own tiled copy; every other numeric type is converted by
   NumPy's casting loops straight into the matrix's parts, seen as a Fortran-order array. */
#include "from_python.h"
#include "messages.h"

#include <stdint.h>

#include "available_memory.h"
#include "column_major.h"
#include "grid_copy.h"

/* Part block of the matrix as a writable float64 array shaped like `like`, column-major. */
static PyArrayObject *part_as_array(double *part, PyArrayObject *like)
{
    int rank = PyArray_NDIM(like);
    npy_intp rows = rank >= 1 ? PyArray_DIM(like, 0) : 1;
    npy_intp strides[2] = {sizeof(double), (npy_intp)sizeof(double) * rows};
    return (PyArrayObject *)PyArray_New(&PyArray_Type, rank, PyArray_DIMS(like), NPY_DOUBLE,
                                        strides, part, 0, NPY_ARRAY_WRITEABLE, NULL);
}

/* NumPy converts source (any numeric type, byte order, strides) into part. */
static int cast_into(double *part, PyArrayObject *source)
{
    PyArrayObject *target = part_as_array(part, source);
    if (target == NULL)
        return -1;
    int status = PyArray_CopyInto(target, source);
    Py_DECREF(target);
    return status;
}

/* Like cast_into, from the real (0) or imaginary (1) half of a complex array. */
static int cast_half_into(double *part, PyArrayObject *array, int half)
{
    PyArrayObject *view = complex_half(array, half);
    if (view == NULL)
        return -1;
    int status = cast_into(part, view);
    Py_DECREF(view);
    return status;
}

/* Element (r, c) of the array at byte offset r*strides[0] + c*strides[1]. */
static void array_strides(PyArrayObject *array, ptrdiff_t *row, ptrdiff_t *col)
{
    int rank = PyArray_NDIM(array);
    *row = rank >= 1 ? PyArray_STRIDE(array, 0) : 0;
    *col = rank == 2 ? PyArray_STRIDE(array, 1) : 0;
}

static int fill_parts(mxArray *matrix, PyArrayObject *array, size_t rows, size_t cols)
{
    int type = PyArray_TYPE(array);
    int native = PyArray_ISNOTSWAPPED(array) && PyArray_ISALIGNED(array);
    double *real = mxGetPr(matrix);
    ptrdiff_t row, col;
    array_strides(array, &row, &col);
    const char *data = PyArray_BYTES(array);
    ptrdiff_t part_col = (ptrdiff_t)(rows * sizeof(double));

    if (native && type == NPY_DOUBLE) {
        grid_copy((char *)real, sizeof(double), part_col, data, row, col, rows, cols);
        return 0;
    }
    if (native && type == NPY_CDOUBLE) {
        grid_split_complex((char *)real, (char *)mxGetPi(matrix), sizeof(double), part_col, data,
                           row, col, rows, cols);
        return 0;
    }
    if (PyTypeNum_ISCOMPLEX(type))
        return cast_half_into(real, array, 0) < 0 ? -1 : cast_half_into(mxGetPi(matrix), array, 1);
    return cast_into(real, array);
}

mxArray *array_to_matrix_for(PyArrayObject *array, Engine *engine)
{
    int rank = PyArray_NDIM(array);
    if (rank > 2) {
        raise_message(MESSAGE_PUT_RANK);
        return NULL;
    }
    int type = PyArray_TYPE(array);
    /* Booleans, integers, floats and complex of every width; not objects, strings, void,
       dates or user types. */
    if (!PyTypeNum_ISNUMBER(type)) {
        raise_message(MESSAGE_PUT_NON_NUMERIC);
        return NULL;
    }
    /* A rank-0 array is a 1-by-1 matrix, a vector of length k a k-by-1 column. */
    size_t rows = rank >= 1 ? (size_t)PyArray_DIM(array, 0) : 1;
    size_t cols = rank == 2 ? (size_t)PyArray_DIM(array, 1) : 1;
    /* A zero-stride view can claim more elements than any address space holds. */
    int too_large = cols != 0 && rows > SIZE_MAX / sizeof(double) / cols;
    /* Nor may it take more than the machine has, which a shared region would grow to hold. */
    too_large = too_large || !fits_in_memory(rows * cols * sizeof(double) *
                                             (PyTypeNum_ISCOMPLEX(type) ? 2 : 1));
    mxComplexity complexity = PyTypeNum_ISCOMPLEX(type) ? mxCOMPLEX : mxREAL;
    /* Filled by our own copy alone, so no Python code runs while it is in shared memory. */
    int own_copy = PyArray_ISNOTSWAPPED(array) && PyArray_ISALIGNED(array) &&
                   (type == NPY_DOUBLE || type == NPY_CDOUBLE);
    mxArray *matrix = NULL;
    if (!too_large && engine != NULL && own_copy)
        matrix = engMatrixInSharedMemory(engine, rows, cols, complexity);
    if (!too_large && matrix == NULL)
        matrix = mxCreateDoubleMatrix(rows, cols, complexity);
    if (matrix == NULL) {
        raise_message(MESSAGE_OUT_OF_MATLAB_MEMORY);
        return NULL;
    }
    if (rows * cols > 0 && fill_parts(matrix, array, rows, cols) < 0) {
        mxDestroyArray(matrix);
        return NULL;
    }
    return matrix;
}
