/* Cells and structs both ways. A 1-by-N cell is a CellRow and an N-by-1 cell a CellColumn
   (lists that remember their orientation); other cells are NumPy object arrays of their
   shape. A 1-by-1 struct is a dict (field order kept); a struct array is a NumPy record
   array of its shape with one object field per struct field, so an empty struct array
   keeps its field names too. */
#include "value_conversion.h"
#include "messages.h"

#include <string.h>

#include "column_major.h"
#include "python_text.h"

/* Converts each element and sets it into matrix's slot k: set(matrix, k, element). */
typedef void (*slot_setter)(mxArray *matrix, mwIndex k, int field, mxArray *element);

static void set_cell(mxArray *matrix, mwIndex k, int field, mxArray *element)
{
    (void)field;
    mxSetCell(matrix, k, element);
}

static void set_field(mxArray *matrix, mwIndex k, int field, mxArray *element)
{
    mxSetFieldByNumber(matrix, k, field, element);
}

static int convert_into(mxArray *matrix, mwIndex k, int field, PyObject *item,
                        slot_setter set, tellurix_state *state)
{
    mxArray *element = python_to_mx(item, state);
    if (element == NULL)
        return -1;
    set(matrix, k, field, element);
    return 0;
}

mxArray *sequence_to_cell(PyObject *sequence, int column, tellurix_state *state)
{
    PyObject *items = PySequence_Fast(sequence, message_text(MESSAGE_CELL_NEEDS_SEQUENCE));
    if (items == NULL)
        return NULL;
    mwSize count = (mwSize)PySequence_Fast_GET_SIZE(items);
    mwSize dims[2] = {column ? count : 1, column ? 1 : count};
    mxArray *cell = mxCreateCellArray(2, dims);
    if (cell == NULL) {
        Py_DECREF(items);
        PyErr_NoMemory();
        return NULL;
    }
    for (mwSize k = 0; k < count; ++k) {
        if (convert_into(cell, k, 0, PySequence_Fast_GET_ITEM(items, k), set_cell, state) < 0) {
            Py_DECREF(items);
            mxDestroyArray(cell);
            return NULL;
        }
    }
    Py_DECREF(items);
    return cell;
}

mxArray *object_array_to_cell(PyArrayObject *array, tellurix_state *state)
{
    mwSize dims[NPY_MAXDIMS > 2 ? NPY_MAXDIMS : 2];
    int rank = engine_dims_of(array, dims);
    mxArray *cell = mxCreateCellArray((mwSize)rank, dims);
    if (cell == NULL) {
        PyErr_NoMemory();
        return NULL;
    }
    npy_intp count = PyArray_SIZE(array);
    for (npy_intp k = 0; k < count; ++k) {
        PyObject *item = PyArray_GETITEM(array, PyArray_BYTES(array) + column_major_offset(array, k));
        int status = item == NULL ? -1 : convert_into(cell, (mwIndex)k, 0, item, set_cell, state);
        Py_XDECREF(item);
        if (status < 0) {
            mxDestroyArray(cell);
            return NULL;
        }
    }
    return cell;
}

/* Field names as C strings that live as long as names (a sequence of str). */
static const char **field_names(PyObject *names, Py_ssize_t count)
{
    const char **fields = PyMem_Calloc((size_t)count + 1, sizeof *fields);
    if (fields == NULL) {
        PyErr_NoMemory();
        return NULL;
    }
    for (Py_ssize_t f = 0; f < count; ++f) {
        PyObject *name = PySequence_Fast_GET_ITEM(names, f);
        if (!PyUnicode_Check(name)) {
            raise_message(MESSAGE_FIELD_NAME_NOT_STR, Py_TYPE(name)->tp_name);
            PyMem_Free(fields);
            return NULL;
        }
        fields[f] = text_without_nul(name);
        if (fields[f] == NULL) {
            PyMem_Free(fields);
            return NULL;
        }
    }
    return fields;
}

/* A struct of dims with the given field names (a sequence of str); ValueError for names
   that are not valid or not distinct. */
static mxArray *new_struct(PyObject *names, mwSize rank, const mwSize *dims)
{
    PyObject *items = PySequence_Fast(names, message_text(MESSAGE_FIELD_NAMES_NOT_SEQUENCE));
    if (items == NULL)
        return NULL;
    Py_ssize_t count = PySequence_Fast_GET_SIZE(items);
    const char **fields = field_names(items, count);
    mxArray *record = fields == NULL ? NULL : mxCreateStructArray(rank, dims, (int)count, fields);
    if (fields != NULL && record == NULL)
        raise_message(MESSAGE_FIELD_NAMES_INVALID, items);
    PyMem_Free(fields);
    Py_DECREF(items);
    return record;
}

mxArray *dict_to_struct(PyObject *dict, tellurix_state *state)
{
    PyObject *names = PyDict_Keys(dict);
    if (names == NULL)
        return NULL;
    mwSize dims[2] = {1, 1};
    mxArray *record = new_struct(names, 2, dims);
    Py_DECREF(names);
    if (record == NULL)
        return NULL;
    Py_ssize_t position = 0, field = 0;
    PyObject *key, *item;
    while (PyDict_Next(dict, &position, &key, &item)) {
        Py_INCREF(item);  /* a conversion may run code that changes the dict */
        int status = convert_into(record, 0, (int)field++, item, set_field, state);
        Py_DECREF(item);
        if (status < 0) {
            mxDestroyArray(record);
            return NULL;
        }
    }
    return record;
}

/* Each element's fields are read from the element itself (a NumPy record), so a sub-array
   field gives its whole sub-array, not one number of it, and a numeric field its NumPy type. */
mxArray *record_array_to_struct(PyArrayObject *array, tellurix_state *state)
{
    PyObject *names = PyDataType_NAMES(PyArray_DESCR(array));
    mwSize dims[NPY_MAXDIMS > 2 ? NPY_MAXDIMS : 2];
    int rank = engine_dims_of(array, dims);
    mxArray *record = new_struct(names, (mwSize)rank, dims);
    if (record == NULL)
        return NULL;
    npy_intp count = PyArray_SIZE(array);
    for (npy_intp k = 0; k < count; ++k) {
        PyObject *element = PyArray_Scalar(PyArray_BYTES(array) + column_major_offset(array, k),
                                           PyArray_DESCR(array), (PyObject *)array);
        int status = element == NULL ? -1 : 0;
        for (Py_ssize_t f = 0; status == 0 && f < PyTuple_GET_SIZE(names); ++f) {
            PyObject *item = PyObject_GetItem(element, PyTuple_GET_ITEM(names, f));
            status = item == NULL ? -1 : convert_into(record, (mwIndex)k, (int)f, item, set_field, state);
            Py_XDECREF(item);
        }
        Py_XDECREF(element);
        if (status < 0) {
            mxDestroyArray(record);
            return NULL;
        }
    }
    return record;
}

/* An element the engine left empty reads as []. */
static PyObject *element_to_python(const mxArray *element, tellurix_state *state)
{
    if (element != NULL)
        return mx_to_python(element, state);
    npy_intp none[2] = {0, 0};
    return PyArray_SimpleNew(2, none, NPY_DOUBLE);
}

/* An object array shaped like the engine's, each element one converted value. */
static int fill_objects(PyArrayObject *objects, const mxArray *source, int field,
                        tellurix_state *state)
{
    npy_intp count = PyArray_SIZE(objects);
    for (npy_intp k = 0; k < count; ++k) {
        const mxArray *element = field < 0 ? mxGetCell(source, (mwIndex)k)
                                           : mxGetFieldByNumber(source, (mwIndex)k, field);
        PyObject *value = element_to_python(element, state);
        if (value == NULL ||
            PyArray_SETITEM(objects, PyArray_BYTES(objects) + column_major_offset(objects, k), value) < 0) {
            Py_XDECREF(value);
            return -1;
        }
        Py_DECREF(value);
    }
    return 0;
}

PyObject *cell_to_python(const mxArray *cell, tellurix_state *state)
{
    const mwSize *dims = mxGetDimensions(cell);
    if (mxGetNumberOfDimensions(cell) == 2 && (dims[0] == 1 || dims[1] == 1)) {
        int column = dims[0] != 1;
        PyObject *list = PyObject_CallNoArgs(column ? state->cell_column_type : state->cell_row_type);
        size_t count = column ? dims[0] : dims[1];
        for (size_t k = 0; list != NULL && k < count; ++k) {
            PyObject *value = element_to_python(mxGetCell(cell, k), state);
            if (value == NULL || PyList_Append(list, value) < 0)
                Py_CLEAR(list);
            Py_XDECREF(value);
        }
        return list;
    }
    npy_intp shape[NPY_MAXDIMS];
    int rank = numpy_shape_of(cell, shape);
    PyArrayObject *objects = rank < 0 ? NULL : (PyArrayObject *)PyArray_SimpleNew(rank, shape, NPY_OBJECT);
    if (objects != NULL && fill_objects(objects, cell, -1, state) < 0)
        Py_CLEAR(objects);
    return (PyObject *)objects;
}

static PyObject *scalar_struct_to_dict(const mxArray *record, tellurix_state *state)
{
    PyObject *dict = PyDict_New();
    int fields = mxGetNumberOfFields(record);
    for (int f = 0; dict != NULL && f < fields; ++f) {
        PyObject *value = element_to_python(mxGetFieldByNumber(record, 0, f), state);
        if (value == NULL || PyDict_SetItemString(dict, mxGetFieldNameByNumber(record, f), value) < 0)
            Py_CLEAR(dict);
        Py_XDECREF(value);
    }
    return dict;
}

/* dtype([(name, object), ...]) for the struct's fields. */
static PyArray_Descr *record_dtype(const mxArray *record)
{
    int fields = mxGetNumberOfFields(record);
    PyObject *field_list = PyList_New(fields);
    for (int f = 0; field_list != NULL && f < fields; ++f) {
        PyObject *entry = Py_BuildValue("(ss)", mxGetFieldNameByNumber(record, f), "O");
        if (entry == NULL)
            Py_CLEAR(field_list);
        else
            PyList_SET_ITEM(field_list, f, entry);
    }
    PyArray_Descr *descr = NULL;
    if (field_list != NULL && !PyArray_DescrConverter(field_list, &descr))
        descr = NULL;
    Py_XDECREF(field_list);
    return descr;
}

PyObject *struct_to_python(const mxArray *record, tellurix_state *state)
{
    const mwSize *dims = mxGetDimensions(record);
    if (mxGetNumberOfDimensions(record) == 2 && dims[0] == 1 && dims[1] == 1)
        return scalar_struct_to_dict(record, state);
    npy_intp shape[NPY_MAXDIMS];
    int rank = numpy_shape_of(record, shape);
    PyArray_Descr *descr = rank < 0 ? NULL : record_dtype(record);
    if (descr == NULL)
        return NULL;
    PyArrayObject *records = (PyArrayObject *)PyArray_Zeros(rank, shape, descr, 0);
    for (int f = 0; records != NULL && f < mxGetNumberOfFields(record); ++f) {
        PyObject *field = PyObject_GetItem((PyObject *)records,
                                           PyTuple_GET_ITEM(PyDataType_NAMES(PyArray_DESCR(records)), f));
        if (field == NULL || fill_objects((PyArrayObject *)field, record, f, state) < 0)
            Py_CLEAR(records);
        Py_XDECREF(field);
    }
    return (PyObject *)records;
}
