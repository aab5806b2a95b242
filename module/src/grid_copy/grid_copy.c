/* Row-major NumPy data and column-major engine data meet here. Each copy names its two
   directions for the kernels (grid_kernels.h): inner is the one the side that matters steps
   through one element at a time. Both sides running the same way is memcpy; the transpose
   between the two orders, and the split and join of complex numbers, have kernels of their
   own; any other strides go through cache-sized tiles. Large copies are shared out among the
   cores by whole lines of the outer direction. */
#include "grid_copy.h"

#include <stdint.h>

#include "grid_kernels.h"
#include "split_work.h"

enum { DOUBLE = sizeof(double) };

typedef struct {
    grid_kernel *kernel;
    grid_pass pass;
    size_t outer_count;
} grid_job;

static ptrdiff_t magnitude(ptrdiff_t stride) { return stride < 0 ? -stride : stride; }

/* A single row or column runs along its length; otherwise inner is the direction in which
   the given layout steps least. */
static int rows_are_inner(ptrdiff_t row, ptrdiff_t col, size_t rows, size_t cols)
{
    if (rows == 1 || cols == 1)
        return cols == 1;
    return magnitude(row) <= magnitude(col);
}

static grid_job job_of(int rows_inner, char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
                       const char *src, ptrdiff_t src_row, ptrdiff_t src_col, size_t rows,
                       size_t cols)
{
    grid_job job = {.kernel = grid_tiled_copy, .outer_count = rows_inner ? cols : rows};
    job.pass = (grid_pass){
        .dst = dst,
        .src = src,
        .dst_inner = rows_inner ? dst_row : dst_col,
        .dst_outer = rows_inner ? dst_col : dst_row,
        .src_inner = rows_inner ? src_row : src_col,
        .src_outer = rows_inner ? src_col : src_row,
        .inner_count = rows_inner ? rows : cols,
    };
    return job;
}

static char *moved(char *base, ptrdiff_t bytes) { return base ? base + bytes : NULL; }

static const char *moved_const(const char *base, ptrdiff_t bytes)
{
    return base ? base + bytes : NULL;
}

/* The same elements, walked from the other end of the inner direction. */
static void reverse_inner(grid_pass *pass)
{
    ptrdiff_t last = (ptrdiff_t)pass->inner_count - 1;
    pass->dst = moved(pass->dst, last * pass->dst_inner);
    pass->dst_imag = moved(pass->dst_imag, last * pass->dst_inner);
    pass->src = moved_const(pass->src, last * pass->src_inner);
    pass->src_imag = moved_const(pass->src_imag, last * pass->src_inner);
    pass->dst_inner = -pass->dst_inner;
    pass->src_inner = -pass->src_inner;
}

static void reverse_outer(grid_job *job)
{
    grid_pass *pass = &job->pass;
    ptrdiff_t last = (ptrdiff_t)job->outer_count - 1;
    pass->dst = moved(pass->dst, last * pass->dst_outer);
    pass->src = moved_const(pass->src, last * pass->src_outer);
    pass->dst_outer = -pass->dst_outer;
    pass->src_outer = -pass->src_outer;
}

static void advance_outer(grid_job *job, size_t lines)
{
    grid_pass *pass = &job->pass;
    ptrdiff_t bytes_dst = (ptrdiff_t)lines * pass->dst_outer;
    ptrdiff_t bytes_src = (ptrdiff_t)lines * pass->src_outer;
    pass->dst = moved(pass->dst, bytes_dst);
    pass->dst_imag = moved(pass->dst_imag, bytes_dst);
    pass->src = moved_const(pass->src, bytes_src);
    pass->src_imag = moved_const(pass->src_imag, bytes_src);
    job->outer_count -= lines;
}

static void run_range(void *context, size_t begin, size_t end)
{
    const grid_job *job = context;
    job->kernel(&job->pass, begin, end);
}

/* strided_side: where the strip kernels move whole cache lines, one element of `step` bytes
   per outer line (NULL for the other kernels). The lines before its first cache line go
   first, on their own, so that every strip of every thread's ranges starts on one: NumPy's
   data seldom does. */
static void run(grid_job *job, size_t element_bytes, const char *strided_side, size_t step)
{
    enum { CACHE_LINE = 64 };
    size_t past = strided_side ? (uintptr_t)strided_side % CACHE_LINE : 0;
    if (past != 0 && past % step == 0) {
        size_t lead = (CACHE_LINE - past) / step;
        lead = lead < job->outer_count ? lead : job->outer_count;
        job->kernel(&job->pass, 0, lead);
        advance_outer(job, lead);
    }
    split_work(run_range, job, job->outer_count, GRID_STRIP,
               job->pass.inner_count * job->outer_count * element_bytes);
}

void grid_copy(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
               const char *src, ptrdiff_t src_row, ptrdiff_t src_col,
               size_t rows, size_t cols)
{
    if (rows == 0 || cols == 0)
        return;
    grid_job job = job_of(rows_are_inner(dst_row, dst_col, rows, cols), dst, dst_row, dst_col,
                          src, src_row, src_col, rows, cols);
    grid_pass *pass = &job.pass;
    if (pass->dst_inner < 0)
        reverse_inner(pass);
    if (pass->src_outer == -DOUBLE)
        reverse_outer(&job);
    const char *strided_side = NULL;
    if (pass->dst_inner == DOUBLE && pass->src_inner == DOUBLE) {
        job.kernel = grid_line_copies;
    } else if (pass->dst_inner == DOUBLE && pass->src_outer == DOUBLE) {
        job.kernel = grid_transpose_strips;
        strided_side = pass->src;
    }
    run(&job, DOUBLE, strided_side, DOUBLE);
}

void grid_split_complex(char *real, char *imag, ptrdiff_t dst_row, ptrdiff_t dst_col,
                        const char *src, ptrdiff_t src_row, ptrdiff_t src_col,
                        size_t rows, size_t cols)
{
    if (rows == 0 || cols == 0)
        return;
    grid_job job = job_of(rows_are_inner(dst_row, dst_col, rows, cols), real, dst_row, dst_col,
                          src, src_row, src_col, rows, cols);
    job.pass.dst_imag = imag;
    if (job.pass.dst_inner < 0)
        reverse_inner(&job.pass);
    if (job.pass.dst_inner != DOUBLE) {
        grid_copy(real, dst_row, dst_col, src, src_row, src_col, rows, cols);
        grid_copy(imag, dst_row, dst_col, src + DOUBLE, src_row, src_col, rows, cols);
        return;
    }
    job.kernel = grid_split_strips;
    run(&job, 2 * DOUBLE, job.pass.src_outer == 2 * DOUBLE ? job.pass.src : NULL, 2 * DOUBLE);
}

void grid_join_complex(char *dst, ptrdiff_t dst_row, ptrdiff_t dst_col,
                       const char *real, const char *imag, ptrdiff_t src_row, ptrdiff_t src_col,
                       size_t rows, size_t cols)
{
    if (rows == 0 || cols == 0)
        return;
    grid_job job = job_of(rows_are_inner(src_row, src_col, rows, cols), dst, dst_row, dst_col,
                          real, src_row, src_col, rows, cols);
    job.pass.src_imag = imag;
    if (job.pass.src_inner < 0)
        reverse_inner(&job.pass);
    if (job.pass.src_inner != DOUBLE) {
        grid_copy(dst, dst_row, dst_col, real, src_row, src_col, rows, cols);
        grid_copy(dst + DOUBLE, dst_row, dst_col, imag, src_row, src_col, rows, cols);
        return;
    }
    job.kernel = grid_join_strips;
    run(&job, 2 * DOUBLE, job.pass.dst_outer == 2 * DOUBLE ? job.pass.dst : NULL, 2 * DOUBLE);
}
