/* MX array API: matrices as the engine hands them over. Our own declarations of the calls
   the tellurix module makes; layouts and values are this project's. */
#ifndef TELLURIX_MATRIX_H
#define TELLURIX_MATRIX_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t mwSize;
typedef size_t mwIndex;
typedef struct mxArray_tag mxArray;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS,
  mxSPARSE_CLASS /* a sparse matrix; its class name says "double" or "logical" */
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* A new m-by-n double matrix, all parts zero; NULL when memory runs out. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
/* A new 1-by-strlen(text) char array holding text's bytes; NULL when memory runs out. */
mxArray *mxCreateString(const char *text);
/* A new array of a numeric class (double, single, the integers) and any number of
   dimensions, all parts zero; NULL when memory runs out or classid is not numeric. */
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classid,
                              mxComplexity complexity);
mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity complexity);
/* All false; one byte an element. */
mxArray *mxCreateLogicalArray(mwSize ndim, const mwSize *dims);
/* All NUL; one byte an element (UTF-8 text is one byte a unit). */
mxArray *mxCreateCharArray(mwSize ndim, const mwSize *dims);
/* Every element empty (NULL) until set. */
mxArray *mxCreateCellArray(mwSize ndim, const mwSize *dims);
/* Every field of every element empty (NULL) until set; field names must be valid and
   distinct names. */
mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields,
                             const char **fieldnames);
/* An m-by-n sparse matrix with room for nzmax stored elements (at least 1), none stored. */
mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity);
mxArray *mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax);
/* Releases the array and its data; NULL is allowed. */
void mxDestroyArray(mxArray *array);

mxClassID mxGetClassID(const mxArray *array);
/* The class name as Octave says it ("double", "char", "cell", ...). */
const char *mxGetClassName(const mxArray *array);
bool mxIsChar(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsNumeric(const mxArray *array);
bool mxIsLogical(const mxArray *array); /* logical arrays and logical sparse matrices */
bool mxIsCell(const mxArray *array);
bool mxIsStruct(const mxArray *array);
bool mxIsSparse(const mxArray *array);

/* Rows, and columns counted over every dimension after the first. */
size_t mxGetM(const mxArray *array);
size_t mxGetN(const mxArray *array);
/* Always at least 2. */
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);
size_t mxGetNumberOfElements(const mxArray *array);
/* Bytes of one element of the data block: 8 for double, 1 for logical and char, ...;
   0 for cells and structs. */
size_t mxGetElementSize(const mxArray *array);

/* Real and imaginary parts, m*n doubles each in column-major order; NULL where there are none. */
double *mxGetPr(const mxArray *array);
double *mxGetPi(const mxArray *array);
/* The bytes of a char array, column-major, m*n of them (UTF-8 text is one byte a unit). */
char *mxGetChars(const mxArray *array);

/* The data block of any numeric, logical or char array (sparse: the stored values), and
   the imaginary block of a complex one; NULL where there is none. */
void *mxGetData(const mxArray *array);
void *mxGetImagData(const mxArray *array);

/* Sparse matrices, compressed by column: column c holds stored elements jc[c] to
   jc[c + 1] - 1, whose rows are ir[k] and values data[k]. */
mwIndex *mxGetIr(const mxArray *array);
mwIndex *mxGetJc(const mxArray *array);
mwSize mxGetNzmax(const mxArray *array);

/* Cell elements by column-major index; NULL when empty or out of range. mxSetCell takes
   the value over and destroys the one it replaces. */
mxArray *mxGetCell(const mxArray *array, mwIndex index);
void mxSetCell(mxArray *array, mwIndex index, mxArray *value);

/* Struct fields by number (0 to count - 1) of element index. mxSetFieldByNumber takes the
   value over and destroys the one it replaces. */
int mxGetNumberOfFields(const mxArray *array);
const char *mxGetFieldNameByNumber(const mxArray *array, int number);
/* -1 when there is no such field. */
int mxGetFieldNumber(const mxArray *array, const char *name);
mxArray *mxGetFieldByNumber(const mxArray *array, mwIndex index, int number);
void mxSetFieldByNumber(mxArray *array, mwIndex index, int number, mxArray *value);

/* Copies a char array's bytes and a NUL into buffer; non-zero when it is no char array
   or buflen is too small (then the buffer holds as much as fits, NUL-terminated). */
int mxGetString(const mxArray *array, char *buffer, mwSize buflen);

/* Zero-filled memory of the MX API, released with mxFree. */
void *mxCalloc(size_t count, size_t size);
void mxFree(void *block);

#ifdef __cplusplus
}
#endif

#endif
