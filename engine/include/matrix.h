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
  mxSPARSE_CLASS /* a sparse matrix: reported, never carried as data */
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* A new m-by-n double matrix, all parts zero; NULL when memory runs out. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
/* A new 1-by-strlen(text) char array holding text's bytes; NULL when memory runs out. */
mxArray *mxCreateString(const char *text);
/* Releases the array and its data; NULL is allowed. */
void mxDestroyArray(mxArray *array);

mxClassID mxGetClassID(const mxArray *array);
/* The class name as Octave says it ("double", "char", "cell", ...). */
const char *mxGetClassName(const mxArray *array);
bool mxIsChar(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);

/* Rows, and columns counted over every dimension after the first. */
size_t mxGetM(const mxArray *array);
size_t mxGetN(const mxArray *array);
/* Always at least 2. */
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);

/* Real and imaginary parts, m*n doubles each in column-major order; NULL where there are none. */
double *mxGetPr(const mxArray *array);
double *mxGetPi(const mxArray *array);
/* The bytes of a char array, column-major, m*n of them (UTF-8 text is one byte a unit). */
char *mxGetChars(const mxArray *array);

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
