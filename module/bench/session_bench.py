"""tellurix.Session benchmark: whole values in one call beside the same work done with the
module's plain put and get, and a function call beside put + eval + gets. Medians in ms."""
import statistics
import time

import numpy as np

import tellurix

FIELDS = 1000
CELLS = 10000


def median_ms(action, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return 1000 * statistics.median(times)


def report(what, session_ms, plain_ms):
    print(f"{what:<44} {session_ms:10.2f} {plain_ms:12.2f} {plain_ms / session_ms:9.1f}x")


def whole_beside_parts(s, what, whole, parts, repeats):
    """The value put and got in one piece, beside its parts put and got one by one."""
    handle = s.handle
    s.put("whole", whole)

    def plain_put():
        for name, part in parts.items():
            tellurix.put(handle, name, part)

    def plain_get():
        for name in parts:
            tellurix.get(handle, name)

    report(f"{what}, put", median_ms(lambda: s.put("whole", whole), repeats),
           median_ms(plain_put, 3))
    report(f"{what}, get", median_ms(lambda: s.get("whole"), repeats), median_ms(plain_get, 3))
    s.eval("clear all")


def struct_of_scalars(s):
    record = {f"f{i}": float(i) for i in range(FIELDS)}
    whole_beside_parts(s, f"struct of {FIELDS} scalar fields", record, record, 7)


def cell_of_matrices(s):
    rng = np.random.default_rng(1)
    matrices = [rng.standard_normal((3, 3)) for _ in range(CELLS)]
    parts = {f"m{i}": matrix for i, matrix in enumerate(matrices)}
    whole_beside_parts(s, f"cell of {CELLS} 3x3 matrices", tellurix.CellRow(matrices), parts, 5)


def svd_call(s):
    a = np.random.default_rng(2).standard_normal((500, 500))
    handle = s.handle

    def plain():
        tellurix.put(handle, "A", a)
        tellurix.eval(handle, "[U, S, V] = svd(A);")
        return [tellurix.get(handle, name) for name in ("U", "S", "V")]

    report("svd of 500x500, nargout=3", median_ms(lambda: s.call("svd", a, nargout=3), 7),
           median_ms(plain, 7))


def main():
    print(f"{'':<44} {'Session ms':>10} {'put/get ms':>12} {'ratio':>9}")
    with tellurix.Session() as s:
        struct_of_scalars(s)
        cell_of_matrices(s)
        svd_call(s)


if __name__ == "__main__":
    main()
