/* The loops behind grid_copy. Each walks a grid by two directions named after what it does
   with them: along "inner" it moves whole lines, across "outer" it takes one line after the
   other. Element (i, o) of a grid starts at base + i*inner + o*outer bytes. */
#ifndef TELLURIX_GRID_KERNELS_H
#define TELLURIX_GRID_KERNELS_H

#include <stddef.h>

typedef struct {
    char *dst;
    char *dst_imag;       /* imaginary parts, for grid_split_strips */
    const char *src;
    const char *src_imag; /* imaginary parts, for grid_join_strips */
    ptrdiff_t dst_inner, dst_outer, src_inner, src_outer;
    size_t inner_count;
} grid_pass;

/* Each kernel copies the lines o in [outer_begin, outer_end) of its pass. */
typedef void grid_kernel(const grid_pass *pass, size_t outer_begin, size_t outer_end);

/* Doubles, dst_inner and src_outer one double: the row-major <-> column-major transpose. */
grid_kernel grid_transpose_strips;
/* Complex doubles {re, im} at src, any strides, into two grids of doubles whose dst_inner is
   one double. */
grid_kernel grid_split_strips;
/* Two grids of doubles whose src_inner is one double into complex doubles, any strides. */
grid_kernel grid_join_strips;
/* Doubles, dst_inner and src_inner one double: line by line, or all at once when both
   sides are one block. */
grid_kernel grid_line_copies;
/* Doubles, any strides: square tiles small enough to stay in the L1 cache. */
grid_kernel grid_tiled_copy;

/* Lines o in [begin, end) to move together so that each strip reads whole cache lines. */
enum { GRID_STRIP = 16 };

#endif
