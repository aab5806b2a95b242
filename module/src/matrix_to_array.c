/* Double matrix to NumPy array: one pass from the column-major parts into the row-major
   array (real and imaginary halves of a complex element side by side). */
#include "numpy_api.h"
#include "messages.h"
#include "to_python.h"

#include "grid_copy.h"

PyObject *matrix_to_array(const mxArray *matrix)
{
    if (mxGetNumberOfDimensions(matrix) > 2) {
        raise_message(MESSAGE_GET_RANK);
        return NULL;
    }
    const mwSize *dims = mxGetDimensions(matrix);
    size_t rows = dims[0], cols = dims[1];
    /* A row or a column becomes a vector; 1-by-0 and 0-by-1 give an empty one. */
    npy_intp shape[2] = {(npy_intp)rows, (npy_intp)cols};
    int rank = 2;
    if (rows == 1 || cols == 1) {
        rank = 1;
        shape[0] = (npy_intp)(rows * cols);
    }
    int is_complex = mxIsComplex(matrix);
    PyObject *array = PyArray_SimpleNew(rank, shape, is_complex ? NPY_CDOUBLE : NPY_DOUBLE);
    if (array == NULL || rows * cols == 0)
        return array;

    char *data = PyArray_BYTES((PyArrayObject *)array);
    ptrdiff_t element = is_complex ? 2 * sizeof(double) : sizeof(double);
    ptrdiff_t row = element * (ptrdiff_t)cols;
    ptrdiff_t source_col = sizeof(double) * (ptrdiff_t)rows;
    const char *real = (const char *)mxGetPr(matrix);
    if (is_complex)
        grid_join_complex(data, row, element, real, (const char *)mxGetPi(matrix),
                          sizeof(double), source_col, rows, cols);
    else
        grid_copy(data, row, element, real, sizeof(double), source_col, rows, cols);
    return array;
}
