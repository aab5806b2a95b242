/* Copies a rows-by-cols grid of doubles, or of complex doubles, between two memory layouts. */
#ifndef TELLURIX_GRID_COPY_H
#define TELLURIX_GRID_COPY_H

#include <stddef.h>

/* Element (r, c) of src, at src + r*src_row + c*src_col bytes, goes to the same place in
   dst's layout. Strides are in bytes and may be negative; the grids must not overlap. Large
   grids are copied on several threads: the caller may have released the interpreter lock. */
void grid_copy(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
               const char *src, ptrdiff_t src_row, ptrdiff_t src_col,
               size_t rows, size_t cols);

/* Complex element (r, c) of src, a real double followed by an imaginary one, goes to (r, c)
   of two grids of doubles laid out alike, real and imag. */
void grid_split_complex(char *real, char *imag, ptrdiff_t dst_row, ptrdiff_t dst_col,
                        const char *src, ptrdiff_t src_row, ptrdiff_t src_col,
                        size_t rows, size_t cols);

/* The other way: (r, c) of two grids of doubles laid out alike, real and imag, makes complex
   element (r, c) of dst. */
void grid_join_complex(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
                       const char *real, const char *imag, ptrdiff_t src_row, ptrdiff_t src_col,
                       size_t rows, size_t cols);

#endif
