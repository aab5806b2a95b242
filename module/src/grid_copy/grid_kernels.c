/* The fast kernels move two doubles at a time in a 16-byte vector (SSE2 on x86-64, NEON on
   ARM): a pair from each of two neighbouring lines, recombined by one shuffle. They walk the
   grid in strips of GRID_STRIP lines, so every cache line read on the strided side is used
   whole while it is still in L1, and every line of the strip is written in order. The strip
   is the only cache blocking that paid: tiling the other direction as well measured no faster
   at any size. Strides are loaded into locals first: the stores go through char pointers,
   which may alias the pass. */
#include "grid_kernels.h"

#include <stdint.h>
#include <string.h>

typedef double pair __attribute__((vector_size(16)));
typedef int64_t pair_mask __attribute__((vector_size(16)));

static inline pair load_pair(const char *from)
{
    pair value;
    memcpy(&value, from, sizeof value);
    return value;
}

static inline void store_pair(char *to, pair value) { memcpy(to, &value, sizeof value); }

static inline pair gather_pair(const char *first, const char *second)
{
    double a, b;
    memcpy(&a, first, sizeof a);
    memcpy(&b, second, sizeof b);
    return (pair){a, b};
}

static inline pair first_halves(pair a, pair b) { return __builtin_shuffle(a, b, (pair_mask){0, 2}); }
static inline pair second_halves(pair a, pair b) { return __builtin_shuffle(a, b, (pair_mask){1, 3}); }

static inline void copy_double(char *to, const char *from) { memcpy(to, from, sizeof(double)); }

enum { DOUBLE = sizeof(double), COMPLEX = 2 * sizeof(double), COMPLEX_STRIP = GRID_STRIP / 2 };

/* ---- transpose: dst steps one double along inner, src one double along outer ---- */

/* Lines i and i+1 of a strip of `width` (even) lines: one pair from each source line, split
   into a pair for each destination line. */
static inline __attribute__((always_inline)) void
transpose_line_pair(char *restrict dst, ptrdiff_t dst_outer, const char *restrict src,
                    ptrdiff_t src_inner, int width)
{
    for (int k = 0; k < width; k += 2) {
        pair a = load_pair(src + k * DOUBLE), b = load_pair(src + src_inner + k * DOUBLE);
        store_pair(dst + k * dst_outer, first_halves(a, b));
        store_pair(dst + (k + 1) * dst_outer, second_halves(a, b));
    }
}

/* One destination line alone, for the lines the strips leave over. */
static void transpose_single_line(char *restrict dst, const char *restrict src,
                                  ptrdiff_t src_inner, size_t count)
{
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const char *from = src + (ptrdiff_t)i * src_inner;
        store_pair(dst + i * DOUBLE, gather_pair(from, from + src_inner));
    }
    if (i < count)
        copy_double(dst + i * DOUBLE, src + (ptrdiff_t)i * src_inner);
}

void grid_transpose_strips(const grid_pass *pass, size_t outer_begin, size_t outer_end)
{
    char *const dst = pass->dst;
    const char *const src = pass->src;
    const ptrdiff_t dst_outer = pass->dst_outer, src_inner = pass->src_inner;
    const size_t count = pass->inner_count, paired = count & ~(size_t)1;
    size_t o = outer_begin;
    for (; o + GRID_STRIP <= outer_end; o += GRID_STRIP) {
        char *to = dst + (ptrdiff_t)o * dst_outer;
        const char *from = src + o * DOUBLE;
        for (size_t i = 0; i < paired; i += 2)
            transpose_line_pair(to + i * DOUBLE, dst_outer, from + (ptrdiff_t)i * src_inner,
                                src_inner, GRID_STRIP);
        if (paired < count)
            for (int k = 0; k < GRID_STRIP; ++k)
                copy_double(to + k * dst_outer + paired * DOUBLE,
                            from + (ptrdiff_t)paired * src_inner + k * DOUBLE);
    }
    for (; o < outer_end; ++o)
        transpose_single_line(dst + (ptrdiff_t)o * dst_outer, src + o * DOUBLE, src_inner, count);
}

/* ---- split: complex source, any strides; two destinations stepping one double along inner ---- */

/* Complex elements i and i+1 of `width` lines: the first halves are two real parts, the
   second halves two imaginary parts. */
static inline __attribute__((always_inline)) void
split_line_pair(char *restrict real, char *restrict imag, ptrdiff_t dst_outer,
                const char *restrict src, ptrdiff_t src_inner, ptrdiff_t src_outer, int width)
{
    for (int k = 0; k < width; ++k) {
        pair a = load_pair(src + k * src_outer), b = load_pair(src + src_inner + k * src_outer);
        store_pair(real + k * dst_outer, first_halves(a, b));
        store_pair(imag + k * dst_outer, second_halves(a, b));
    }
}

static inline __attribute__((always_inline)) void
split_strip(const grid_pass *pass, size_t o, int width)
{
    char *const real = pass->dst + (ptrdiff_t)o * pass->dst_outer;
    char *const imag = pass->dst_imag + (ptrdiff_t)o * pass->dst_outer;
    const char *const src = pass->src + (ptrdiff_t)o * pass->src_outer;
    const ptrdiff_t dst_outer = pass->dst_outer, src_inner = pass->src_inner;
    const ptrdiff_t src_outer = pass->src_outer;
    const size_t count = pass->inner_count, paired = count & ~(size_t)1;
    for (size_t i = 0; i < paired; i += 2)
        split_line_pair(real + i * DOUBLE, imag + i * DOUBLE, dst_outer,
                        src + (ptrdiff_t)i * src_inner, src_inner, src_outer, width);
    if (paired < count)
        for (int k = 0; k < width; ++k) {
            const char *from = src + (ptrdiff_t)paired * src_inner + k * src_outer;
            copy_double(real + k * dst_outer + paired * DOUBLE, from);
            copy_double(imag + k * dst_outer + paired * DOUBLE, from + DOUBLE);
        }
}

void grid_split_strips(const grid_pass *pass, size_t outer_begin, size_t outer_end)
{
    size_t o = outer_begin;
    for (; o + COMPLEX_STRIP <= outer_end; o += COMPLEX_STRIP)
        split_strip(pass, o, COMPLEX_STRIP);
    for (; o < outer_end; ++o)
        split_strip(pass, o, 1);
}

/* ---- join: two sources stepping one double along inner; complex destination, any strides ---- */

/* Elements i and i+1 of `width` lines: a pair of real parts and a pair of imaginary parts
   make two complex elements. */
static inline __attribute__((always_inline)) void
join_line_pair(char *restrict dst, ptrdiff_t dst_inner, ptrdiff_t dst_outer,
               const char *restrict real, const char *restrict imag, ptrdiff_t src_outer,
               int width)
{
    for (int k = 0; k < width; ++k) {
        pair a = load_pair(real + k * src_outer), b = load_pair(imag + k * src_outer);
        store_pair(dst + k * dst_outer, first_halves(a, b));
        store_pair(dst + dst_inner + k * dst_outer, second_halves(a, b));
    }
}

static inline __attribute__((always_inline)) void
join_strip(const grid_pass *pass, size_t o, int width)
{
    char *const dst = pass->dst + (ptrdiff_t)o * pass->dst_outer;
    const char *const real = pass->src + (ptrdiff_t)o * pass->src_outer;
    const char *const imag = pass->src_imag + (ptrdiff_t)o * pass->src_outer;
    const ptrdiff_t dst_inner = pass->dst_inner, dst_outer = pass->dst_outer;
    const ptrdiff_t src_outer = pass->src_outer;
    const size_t count = pass->inner_count, paired = count & ~(size_t)1;
    for (size_t i = 0; i < paired; i += 2)
        join_line_pair(dst + (ptrdiff_t)i * dst_inner, dst_inner, dst_outer, real + i * DOUBLE,
                       imag + i * DOUBLE, src_outer, width);
    if (paired < count)
        for (int k = 0; k < width; ++k) {
            char *to = dst + (ptrdiff_t)paired * dst_inner + k * dst_outer;
            copy_double(to, real + k * src_outer + paired * DOUBLE);
            copy_double(to + DOUBLE, imag + k * src_outer + paired * DOUBLE);
        }
}

void grid_join_strips(const grid_pass *pass, size_t outer_begin, size_t outer_end)
{
    size_t o = outer_begin;
    for (; o + COMPLEX_STRIP <= outer_end; o += COMPLEX_STRIP)
        join_strip(pass, o, COMPLEX_STRIP);
    for (; o < outer_end; ++o)
        join_strip(pass, o, 1);
}

/* ---- both sides contiguous along inner ---- */

void grid_line_copies(const grid_pass *pass, size_t outer_begin, size_t outer_end)
{
    const size_t line = pass->inner_count * DOUBLE;
    const ptrdiff_t dst_outer = pass->dst_outer, src_outer = pass->src_outer;
    if (dst_outer == (ptrdiff_t)line && src_outer == (ptrdiff_t)line) {
        memcpy(pass->dst + outer_begin * line, pass->src + outer_begin * line,
               (outer_end - outer_begin) * line);
        return;
    }
    for (size_t o = outer_begin; o < outer_end; ++o)
        memcpy(pass->dst + (ptrdiff_t)o * dst_outer, pass->src + (ptrdiff_t)o * src_outer, line);
}

/* ---- any strides ---- */

enum { TILE = 32 };

static size_t min_size(size_t a, size_t b) { return a < b ? a : b; }

/* One tile, walking the destination's inner direction in order. */
static void tile_copy(char *dst, ptrdiff_t dst_inner, ptrdiff_t dst_outer, const char *src,
                      ptrdiff_t src_inner, ptrdiff_t src_outer, size_t inner_count,
                      size_t outer_count)
{
    for (size_t o = 0; o < outer_count; ++o) {
        char *to = dst + (ptrdiff_t)o * dst_outer;
        const char *from = src + (ptrdiff_t)o * src_outer;
        for (size_t i = 0; i < inner_count; ++i)
            copy_double(to + (ptrdiff_t)i * dst_inner, from + (ptrdiff_t)i * src_inner);
    }
}

void grid_tiled_copy(const grid_pass *pass, size_t outer_begin, size_t outer_end)
{
    const ptrdiff_t dst_inner = pass->dst_inner, dst_outer = pass->dst_outer;
    const ptrdiff_t src_inner = pass->src_inner, src_outer = pass->src_outer;
    for (size_t o0 = outer_begin; o0 < outer_end; o0 += TILE) {
        size_t outer_n = min_size(TILE, outer_end - o0);
        for (size_t i0 = 0; i0 < pass->inner_count; i0 += TILE)
            tile_copy(pass->dst + (ptrdiff_t)i0 * dst_inner + (ptrdiff_t)o0 * dst_outer,
                      dst_inner, dst_outer,
                      pass->src + (ptrdiff_t)i0 * src_inner + (ptrdiff_t)o0 * src_outer,
                      src_inner, src_outer, min_size(TILE, pass->inner_count - i0), outer_n);
    }
}
