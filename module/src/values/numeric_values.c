/* Numeric and logical arrays both ways: one table of engine classes and NumPy types. Real
   2-D doubles go through the tiled copy; everything else through NumPy's own casting copy
   between the array and a column-major view of the engine's block. */
#include "value_conversion.h"
#include "messages.h"

#include "available_memory.h"
#include "column_major.h"
#include "grid_copy.h"

typedef struct {
    mxClassID class_id;
    int part_type;    /* NumPy type of one part (real or imaginary) */
    size_t part_size; /* bytes of one element of one part */
} numeric_class;

static const numeric_class numeric_classes[] = {
    {mxDOUBLE_CLASS, NPY_DOUBLE, 8}, {mxSINGLE_CLASS, NPY_FLOAT, 4},   {mxINT8_CLASS, NPY_INT8, 1},
    {mxUINT8_CLASS, NPY_UINT8, 1},   {mxINT16_CLASS, NPY_INT16, 2},   {mxUINT16_CLASS, NPY_UINT16, 2},
    {mxINT32_CLASS, NPY_INT32, 4},   {mxUINT32_CLASS, NPY_UINT32, 4}, {mxINT64_CLASS, NPY_INT64, 8},
    {mxUINT64_CLASS, NPY_UINT64, 8}, {mxLOGICAL_CLASS, NPY_BOOL, 1},
};
enum { NUMERIC_CLASSES = sizeof numeric_classes / sizeof numeric_classes[0] };

static int part_type_of_class(mxClassID class_id)
{
    for (int i = 0; i < NUMERIC_CLASSES; ++i)
        if (numeric_classes[i].class_id == class_id)
            return numeric_classes[i].part_type;
    return -1;
}

/* The class a NumPy type becomes; the widths Octave lacks go to the nearest it has (half to
   single, long double to double). NULL for non-numeric types. */
static const numeric_class *class_of_type(int type)
{
    if (PyTypeNum_ISCOMPLEX(type))
        type = type == NPY_CFLOAT ? NPY_FLOAT : NPY_DOUBLE;
    else if (type == NPY_HALF)
        type = NPY_FLOAT;
    else if (type == NPY_LONGDOUBLE)
        type = NPY_DOUBLE;
    for (int i = 0; i < NUMERIC_CLASSES; ++i)
        if (PyArray_EquivTypenums(numeric_classes[i].part_type, type))
            return &numeric_classes[i];
    return NULL;
}

/* Bytes of the engine's copy of the array (elements of part_size, two parts when complex),
   SIZE_MAX when beyond any address space: a zero-stride view claims as many elements as it
   likes at no cost to NumPy. */
static size_t copy_bytes(PyArrayObject *array, size_t part_size)
{
    size_t parts = PyTypeNum_ISCOMPLEX(PyArray_TYPE(array)) ? 2 : 1;
    size_t count = (size_t)PyArray_SIZE(array);
    return count > SIZE_MAX / part_size / parts ? SIZE_MAX : count * part_size * parts;
}

/* 0 when the copy fits in the memory available, else -1 with MemoryError saying how much. */
static int check_fits(PyArrayObject *array, size_t part_size)
{
    size_t bytes = copy_bytes(array, part_size);
    if (fits_in_memory(bytes))
        return 0;
    raise_beyond_memory(bytes);
    return -1;
}

static int is_native_2d(PyArrayObject *array, int type)
{
    return PyArray_NDIM(array) == 2 && PyArray_TYPE(array) == type &&
           PyArray_ISNOTSWAPPED(array) && PyArray_ISALIGNED(array);
}

/* NumPy copies source (any strides, byte order, width) into the part's column-major block. */
static int copy_into_part(void *part, int part_type, PyArrayObject *source)
{
    PyArrayObject *target = column_major_view(part, part_type, PyArray_NDIM(source),
                                              PyArray_DIMS(source), 1);
    if (target == NULL)
        return -1;
    int status = PyArray_CopyInto(target, source);
    Py_DECREF(target);
    return status;
}

static int copy_half_into_part(void *part, int part_type, PyArrayObject *array, int half)
{
    PyArrayObject *view = complex_half(array, half);
    if (view == NULL)
        return -1;
    int status = copy_into_part(part, part_type, view);
    Py_DECREF(view);
    return status;
}

/* A native 2-D float64 or complex128 array into its matrix, by our own tiled copy alone. */
static void fill_from_native(mxArray *matrix, PyArrayObject *array, int is_complex)
{
    size_t rows = (size_t)PyArray_DIM(array, 0), cols = (size_t)PyArray_DIM(array, 1);
    ptrdiff_t part_col = (ptrdiff_t)(rows * sizeof(double));
    const char *data = PyArray_BYTES(array);
    ptrdiff_t row = PyArray_STRIDE(array, 0), col = PyArray_STRIDE(array, 1);
    if (is_complex)
        grid_split_complex(mxGetData(matrix), mxGetImagData(matrix), sizeof(double), part_col,
                           data, row, col, rows, cols);
    else
        grid_copy(mxGetData(matrix), sizeof(double), part_col, data, row, col, rows, cols);
}

int is_native_matrix(PyObject *value)
{
    if (!PyArray_CheckExact(value))
        return 0;
    PyArrayObject *array = (PyArrayObject *)value;
    return is_native_2d(array, NPY_DOUBLE) || is_native_2d(array, NPY_CDOUBLE);
}

static int fill_from_array(mxArray *matrix, PyArrayObject *array, int part_type, int is_complex)
{
    if (is_native_2d(array, NPY_DOUBLE) || is_native_2d(array, NPY_CDOUBLE)) {
        fill_from_native(matrix, array, is_complex);
        return 0;
    }
    if (!is_complex)
        return copy_into_part(mxGetData(matrix), part_type, array);
    if (copy_half_into_part(mxGetData(matrix), part_type, array, 0) < 0)
        return -1;
    return copy_half_into_part(mxGetImagData(matrix), part_type, array, 1);
}

/* A new matrix of kind's class for the array, complex when it is, shaped by engine_dims_of;
   in the memory engine shares with its server when given one and our own copy fills it.
   NULL without an exception when memory runs out. */
static mxArray *new_matrix_for(PyArrayObject *array, const numeric_class *kind, Engine *engine)
{
    mwSize dims[NPY_MAXDIMS > 2 ? NPY_MAXDIMS : 2];
    int rank = engine_dims_of(array, dims);
    if (kind->class_id == mxLOGICAL_CLASS)
        return mxCreateLogicalArray((mwSize)rank, dims);
    mxComplexity complexity = PyTypeNum_ISCOMPLEX(PyArray_TYPE(array)) ? mxCOMPLEX : mxREAL;
    mxArray *matrix = NULL;
    if (engine != NULL && is_native_matrix((PyObject *)array))
        matrix = engMatrixInSharedMemory(engine, dims[0], dims[1], complexity);
    return matrix != NULL ? matrix
                          : mxCreateNumericArray((mwSize)rank, dims, kind->class_id, complexity);
}

/* The array as a new matrix of kind's class; NULL without an exception when memory runs out,
   with NumPy's when its cast fails. */
static mxArray *array_to_class(PyArrayObject *array, const numeric_class *kind, Engine *engine)
{
    mxArray *matrix = new_matrix_for(array, kind, engine);
    if (matrix != NULL && PyArray_SIZE(array) > 0 &&
        fill_from_array(matrix, array, kind->part_type,
                        PyTypeNum_ISCOMPLEX(PyArray_TYPE(array))) < 0) {
        mxDestroyArray(matrix);
        return NULL;
    }
    return matrix;
}

mxArray *array_to_double_mx(PyArrayObject *array, Engine *engine)
{
    return array_to_class(array, &numeric_classes[0], engine);
}

int double_copy_fits(PyArrayObject *array)
{
    return fits_in_memory(copy_bytes(array, sizeof(double)));
}

int native_matrix_fits(PyArrayObject *array)
{
    return check_fits(array, sizeof(double));
}

mxArray *numeric_array_to_mx(PyArrayObject *array)
{
    const numeric_class *kind = class_of_type(PyArray_TYPE(array));
    if (kind == NULL) {
        raise_message(MESSAGE_DTYPE_NOT_CONVERTIBLE, (PyObject *)PyArray_DESCR(array));
        return NULL;
    }
    if (check_fits(array, kind->part_size) < 0)
        return NULL;
    mxArray *matrix = array_to_class(array, kind, NULL);
    if (matrix == NULL && !PyErr_Occurred())
        PyErr_NoMemory();
    return matrix;
}

mxArray *python_scalar_to_mx(PyObject *value)
{
    PyArrayObject *array = NULL;
    if (PyBool_Check(value)) {
        array = (PyArrayObject *)PyArray_FROMANY(value, NPY_BOOL, 0, 0, 0);
    } else if (PyLong_Check(value)) {
        /* int64 keeps every int that fits exactly; larger positive ones go to uint64. */
        int overflow = 0;
        PyLong_AsLongLongAndOverflow(value, &overflow);
        if (overflow == 0)
            array = (PyArrayObject *)PyArray_FROMANY(value, NPY_INT64, 0, 0, 0);
        else if (overflow > 0 && (PyLong_AsUnsignedLongLong(value), !PyErr_Occurred()))
            array = (PyArrayObject *)PyArray_FROMANY(value, NPY_UINT64, 0, 0, 0);
        else {
            PyErr_Clear();
            raise_message(MESSAGE_INT_TOO_LARGE);
            return NULL;
        }
    } else {
        array = (PyArrayObject *)PyArray_FROMANY(value, PyComplex_Check(value) ? NPY_CDOUBLE
                                                                                : NPY_DOUBLE,
                                                 0, 0, 0);
    }
    if (array == NULL)
        return NULL;
    mxArray *matrix = numeric_array_to_mx(array);
    Py_DECREF(array);
    return matrix;
}

/* Parts into a new C-order array of the same shape. */
static int fill_array(PyArrayObject *result, const mxArray *matrix, int part_type, int is_complex)
{
    if (PyArray_NDIM(result) == 2 && part_type == NPY_DOUBLE) {
        size_t rows = (size_t)PyArray_DIM(result, 0), cols = (size_t)PyArray_DIM(result, 1);
        char *data = PyArray_BYTES(result);
        ptrdiff_t element = PyArray_ITEMSIZE(result);
        ptrdiff_t source_col = (ptrdiff_t)(rows * sizeof(double));
        ptrdiff_t row = PyArray_STRIDE(result, 0);
        if (is_complex)
            grid_join_complex(data, row, element, mxGetData(matrix), mxGetImagData(matrix),
                              sizeof(double), source_col, rows, cols);
        else
            grid_copy(data, row, element, mxGetData(matrix), sizeof(double), source_col, rows,
                      cols);
        return 0;
    }
    const char *halves[2] = {"real", "imag"};
    void *parts[2] = {mxGetData(matrix), mxGetImagData(matrix)};
    for (int i = 0; i < (is_complex ? 2 : 1); ++i) {
        PyArrayObject *source = column_major_view(parts[i], part_type, PyArray_NDIM(result),
                                                  PyArray_DIMS(result), 0);
        PyObject *target = is_complex ? PyObject_GetAttrString((PyObject *)result, halves[i])
                                      : Py_NewRef(result);
        int status = source == NULL || target == NULL
                         ? -1
                         : PyArray_CopyInto((PyArrayObject *)target, source);
        Py_XDECREF(source);
        Py_XDECREF(target);
        if (status < 0)
            return -1;
    }
    return 0;
}

PyObject *numeric_to_array(const mxArray *matrix, int rank, const npy_intp *shape)
{
    int part_type = part_type_of_class(mxGetClassID(matrix));
    int is_complex = mxIsComplex(matrix);
    int type = !is_complex ? part_type : part_type == NPY_FLOAT ? NPY_CFLOAT : NPY_CDOUBLE;
    PyArrayObject *result = (PyArrayObject *)PyArray_SimpleNew(rank, (npy_intp *)shape, type);
    if (result != NULL && PyArray_SIZE(result) > 0 &&
        fill_array(result, matrix, part_type, is_complex) < 0)
        Py_CLEAR(result);
    return (PyObject *)result;
}

PyObject *numeric_to_python(const mxArray *matrix)
{
    npy_intp shape[NPY_MAXDIMS];
    int rank = numpy_shape_of(matrix, shape);
    if (rank < 0)
        return NULL;
    PyObject *result = numeric_to_array(matrix, rank, shape);
    /* A 1-by-1 value is a NumPy scalar of its type. */
    if (result != NULL && rank == 2 && shape[0] == 1 && shape[1] == 1) {
        PyArrayObject *array = (PyArrayObject *)result;
        PyObject *scalar = PyArray_ToScalar(PyArray_DATA(array), array);
        Py_DECREF(result);
        return scalar;
    }
    return result;
}
