/* Row-major NumPy data and column-major MX data meet here. When both sides run the same
   way the copy is memcpy; otherwise it is a transpose, done in square tiles small enough
   that the tile's source lines and destination lines all stay in the L1 cache, so every
   cache line fetched on the strided side is used whole before it is evicted. */
#include "grid_copy.h"

#include <string.h>

enum { TILE = 32 };

static size_t min_size(size_t a, size_t b) { return a < b ? a : b; }

static void line_copy(char *dst, ptrdiff_t dst_step, const char *src, ptrdiff_t src_step,
                      size_t count)
{
    if (dst_step == sizeof(double) && src_step == sizeof(double)) {
        memcpy(dst, src, count * sizeof(double));
        return;
    }
    for (size_t i = 0; i < count; ++i)
        memcpy(dst + (ptrdiff_t)i * dst_step, src + (ptrdiff_t)i * src_step, sizeof(double));
}

/* One tile, walking the destination's contiguous direction (inner) in order. */
static void tile_copy(char *dst, ptrdiff_t dst_inner, ptrdiff_t dst_outer,
                      const char *src, ptrdiff_t src_inner, ptrdiff_t src_outer,
                      size_t inner_count, size_t outer_count)
{
    for (size_t o = 0; o < outer_count; ++o) {
        char *d = dst + (ptrdiff_t)o * dst_outer;
        const char *s = src + (ptrdiff_t)o * src_outer;
        for (size_t i = 0; i < inner_count; ++i) {
            double value;
            memcpy(&value, s + (ptrdiff_t)i * src_inner, sizeof value);
            memcpy(d + (ptrdiff_t)i * dst_inner, &value, sizeof value);
        }
    }
}

static void tiled_copy(char *dst, ptrdiff_t dst_inner, ptrdiff_t dst_outer,
                       const char *src, ptrdiff_t src_inner, ptrdiff_t src_outer,
                       size_t inner_count, size_t outer_count)
{
    for (size_t o0 = 0; o0 < outer_count; o0 += TILE) {
        size_t outer_n = min_size(TILE, outer_count - o0);
        for (size_t i0 = 0; i0 < inner_count; i0 += TILE) {
            size_t inner_n = min_size(TILE, inner_count - i0);
            tile_copy(dst + (ptrdiff_t)i0 * dst_inner + (ptrdiff_t)o0 * dst_outer, dst_inner,
                      dst_outer,
                      src + (ptrdiff_t)i0 * src_inner + (ptrdiff_t)o0 * src_outer, src_inner,
                      src_outer, inner_n, outer_n);
        }
    }
}

static ptrdiff_t magnitude(ptrdiff_t stride) { return stride < 0 ? -stride : stride; }

void grid_copy(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
               const char *src, ptrdiff_t src_row, ptrdiff_t src_col,
               size_t rows, size_t cols)
{
    if (rows == 0 || cols == 0)
        return;
    if (cols == 1) {
        line_copy(dst, dst_row, src, src_row, rows);
        return;
    }
    if (rows == 1) {
        line_copy(dst, dst_col, src, src_col, cols);
        return;
    }
    /* Name the directions after the destination: inner is the one it stores contiguously. */
    int rows_inner = magnitude(dst_row) <= magnitude(dst_col);
    ptrdiff_t dst_inner = rows_inner ? dst_row : dst_col;
    ptrdiff_t dst_outer = rows_inner ? dst_col : dst_row;
    ptrdiff_t src_inner = rows_inner ? src_row : src_col;
    ptrdiff_t src_outer = rows_inner ? src_col : src_row;
    size_t inner_count = rows_inner ? rows : cols;
    size_t outer_count = rows_inner ? cols : rows;

    if (dst_inner == sizeof(double) && src_inner == sizeof(double)) {
        /* Both sides run the same way: whole lines, or the whole block at once. */
        ptrdiff_t line_bytes = (ptrdiff_t)(inner_count * sizeof(double));
        if (dst_outer == line_bytes && src_outer == line_bytes) {
            memcpy(dst, src, inner_count * outer_count * sizeof(double));
            return;
        }
        for (size_t o = 0; o < outer_count; ++o)
            memcpy(dst + (ptrdiff_t)o * dst_outer, src + (ptrdiff_t)o * src_outer,
                   inner_count * sizeof(double));
        return;
    }
    tiled_copy(dst, dst_inner, dst_outer, src, src_inner, src_outer, inner_count, outer_count);
}
