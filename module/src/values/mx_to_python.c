/* Engine arrays to Python values: numeric and logical arrays to NumPy (a 1-by-1 to a NumPy
   scalar), char to str, cells and structs to lists, dicts and NumPy arrays of them, sparse
   to SciPy. Function handles and objects cannot be converted: EngineError names them, and
   nothing of the value is returned. */
#include "value_conversion.h"
#include "messages.h"

static PyObject *convert(const mxArray *array, tellurix_state *state)
{
    if (mxIsSparse(array))
        return sparse_to_python(array, state);
    if (mxIsNumeric(array) || mxIsLogical(array))
        return numeric_to_python(array);
    if (mxIsChar(array))
        return text_to_python(array);
    if (mxIsCell(array))
        return cell_to_python(array, state);
    if (mxIsStruct(array))
        return struct_to_python(array, state);
    return raise_engine_message(state, 0, MESSAGE_CLASS_NOT_CONVERTIBLE, mxGetClassName(array));
}

PyObject *mx_to_python(const mxArray *array, tellurix_state *state)
{
    if (Py_EnterRecursiveCall(message_text(MESSAGE_CONVERTING_FROM_ENGINE)))
        return NULL;
    PyObject *value = convert(array, state);
    Py_LeaveRecursiveCall();
    return value;
}
