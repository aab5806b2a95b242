"""grid_copy benchmark: the copy that every put and get of a double matrix makes, between a
C-order NumPy array and the engine's column-major parts (complex values split into real and
imaginary parts), against NumPy's own copies of the same bytes in the same run: the transpose
copy np.ascontiguousarray(a.T), the same transpose into an array kept from call to call (as
grid_copy writes into one), and a.copy().

Rates are the NumPy array's bytes over the median time of one call in a batch. grid_copy's
batch runs in C (one ctypes call), so its figures are the copy's own; NumPy's include the
Python call. Usage: grid_copy_bench.py PATH_TO_LIBGRID_COPY_CALLS
"""
import ctypes
import statistics
import sys
import time

import numpy as np

SIZES = ((100, 2000), (1000, 40), (4000, 4))  # matrix side, calls per batch
BATCHES = 9


def load_library(path):
    library = ctypes.CDLL(path)
    size, stride, pointer = ctypes.c_size_t, ctypes.c_ssize_t, ctypes.c_void_p
    grid = [stride, stride, size, size, ctypes.c_int]  # strides of the second side, shape, repeats
    library.bench_grid_copy.argtypes = [pointer, stride, stride, pointer] + grid
    library.bench_grid_split_complex.argtypes = [pointer, pointer, stride, stride, pointer] + grid
    library.bench_grid_join_complex.argtypes = [pointer, stride, stride, pointer, pointer] + grid
    return library


def seconds_per_call(batch, calls):
    batch(calls)  # the first copy of a size is not the one measured
    times = []
    for _ in range(BATCHES):
        start = time.perf_counter()
        batch(calls)
        times.append((time.perf_counter() - start) / calls)
    return statistics.median(times)


def python_batch(action):
    def batch(calls):
        for _ in range(calls):
            action()
    return batch


class GridCopies:
    """put: a C-order value into column-major parts; get: the parts into a C-order array."""

    def __init__(self, library, value):
        self.library, self.value = library, value
        self.shape = value.shape
        self.parts = [np.empty(value.shape, order="F")
                      for _ in range(2 if value.dtype.kind == "c" else 1)]
        self.result = np.empty_like(value)
        # Addresses taken once: NumPy's .ctypes costs more than a small copy.
        self.part_addresses = [part.ctypes.data for part in self.parts]
        self.value_address, self.result_address = value.ctypes.data, self.result.ctypes.data

    def put(self, repeats):
        part_strides = self.parts[0].strides
        if len(self.parts) == 1:
            self.library.bench_grid_copy(self.part_addresses[0], *part_strides,
                                         self.value_address, *self.value.strides, *self.shape,
                                         repeats)
        else:
            self.library.bench_grid_split_complex(*self.part_addresses, *part_strides,
                                                  self.value_address, *self.value.strides,
                                                  *self.shape, repeats)

    def get(self, repeats):
        part_strides = self.parts[0].strides
        if len(self.parts) == 1:
            self.library.bench_grid_copy(self.result_address, *self.result.strides,
                                         self.part_addresses[0], *part_strides, *self.shape,
                                         repeats)
        else:
            self.library.bench_grid_join_complex(self.result_address, *self.result.strides,
                                                 *self.part_addresses, *part_strides,
                                                 *self.shape, repeats)

    def check(self):
        self.put(1)
        self.get(1)
        assert np.array_equal(self.parts[0], self.value.real), "put changed the values"
        assert np.array_equal(self.result, self.value), "put then get changed the values"


def main():
    library = load_library(sys.argv[1])
    print("| matrix | grid_copy put GB/s | grid_copy get GB/s | NumPy transpose copy GB/s"
          " | NumPy transpose into a kept array GB/s | NumPy copy GB/s | put / transpose"
          " | get / transpose |")
    print("|---|---|---|---|---|---|---|---|")
    rng = np.random.default_rng(0)
    for side, calls in SIZES:
        real = rng.standard_normal((side, side))
        for kind, value in (("real", real), ("complex", real + 1j * real[::-1])):
            copies = GridCopies(library, value)
            copies.check()
            kept = np.empty_like(value)
            batches = {
                "put": copies.put,
                "get": copies.get,
                "transpose": python_batch(lambda: np.ascontiguousarray(value.T)),
                "kept": python_batch(lambda: np.copyto(kept, value.T)),
                "copy": python_batch(value.copy),
            }
            rate = {name: value.nbytes / 1e9 / seconds_per_call(batch, calls)
                    for name, batch in batches.items()}
            print(f"| {side}x{side} {kind} | {rate['put']:.2f} | {rate['get']:.2f} | "
                  f"{rate['transpose']:.2f} | {rate['kept']:.2f} | {rate['copy']:.2f} | "
                  f"{rate['put'] / rate['transpose']:.2f} | {rate['get'] / rate['transpose']:.2f} |")
            del copies, kept, value


if __name__ == "__main__":
    main()
