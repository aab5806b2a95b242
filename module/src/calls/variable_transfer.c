/* Reading and writing one workspace variable through the call runner. */
#include "variable_transfer.h"

#include "value_conversion.h"

int read_variable(Engine *engine, void *context)
{
    variable_transfer *transfer = context;
    transfer->array = engGetVariableInSharedMemory(engine, transfer->name);
    /* Non-zero tells the runner the step failed; the NULL array then makes convert_read_variable a
       no-op. */
    return transfer->array == NULL;
}

int convert_read_variable(void *context)
{
    variable_transfer *transfer = context;
    if (transfer->array == NULL)
        return 0;
    transfer->value = transfer->to_python(transfer->array, transfer->context);
    /* Destroyed whether conversion succeeded or not, and cleared so it is never destroyed twice. */
    mxDestroyArray(transfer->array);
    transfer->array = NULL;
    return transfer->value == NULL ? -1 : 0;
}

int write_variable(Engine *engine, void *context)
{
    variable_transfer *transfer = context;
    /* Without a native matrix, the array the caller set beforehand is written as it is. */
    if (transfer->native != NULL)
        transfer->array = array_to_double_mx(transfer->native, engine);
    return transfer->array == NULL || engPutVariable(engine, transfer->name, transfer->array) != 0;
}
