/* grid_copy's entry points for grid_copy_bench.py, called through ctypes: each repeats its
   copy `repeats` times, so that ctypes' own call overhead does not drown a small copy. The
   module keeps the real entry points hidden. */
#include "grid_copy.h"

#define EXPORTED __attribute__((visibility("default")))

EXPORTED void bench_grid_copy(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col, const char *src,
                              ptrdiff_t src_row, ptrdiff_t src_col, size_t rows, size_t cols,
                              int repeats)
{
    for (int k = 0; k < repeats; ++k)
        grid_copy(dst, dst_row, dst_col, src, src_row, src_col, rows, cols);
}

EXPORTED void bench_grid_split_complex(char *real, char *imag, ptrdiff_t dst_row,
                                       ptrdiff_t dst_col, const char *src, ptrdiff_t src_row,
                                       ptrdiff_t src_col, size_t rows, size_t cols, int repeats)
{
    for (int k = 0; k < repeats; ++k)
        grid_split_complex(real, imag, dst_row, dst_col, src, src_row, src_col, rows, cols);
}

EXPORTED void bench_grid_join_complex(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
                                      const char *real, const char *imag, ptrdiff_t src_row,
                                      ptrdiff_t src_col, size_t rows, size_t cols, int repeats)
{
    for (int k = 0; k < repeats; ++k)
        grid_join_complex(dst, dst_row, dst_col, real, imag, src_row, src_col, rows, cols);
}
