/* Copies a rows-by-cols grid of doubles between two memory layouts. */
#ifndef TELLURIX_GRID_COPY_H
#define TELLURIX_GRID_COPY_H

#include <stddef.h>

/* Element (r, c) of src, at src + r*src_row + c*src_col bytes, goes to the same place in
   dst's layout. Strides are in bytes and may be negative; the grids must not overlap. */
void grid_copy(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
               const char *src, ptrdiff_t src_row, ptrdiff_t src_col,
               size_t rows, size_t cols);

#endif
