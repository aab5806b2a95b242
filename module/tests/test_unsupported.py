"""Everything the transfer refuses, with its exact text and line-feed rule."""
import numpy as np
import pytest

import tellurix

ONLY_DOUBLE_AND_CHAR = "Only floating-point and character arrays are currently supported\n"


@pytest.mark.parametrize("statement", [
    "v = single(1.5);", "v = int8([1 2]);", "v = uint8(200);", "v = int16(-3);", "v = uint16(3);",
    "v = int32(7);", "v = uint32(7);", "v = int64(-9);", "v = uint64(9);", "v = true(2, 2);",
    "v = {1, 'a'};", "v = struct('a', 1);", "v = sparse(eye(3));", "v = sparse([1i 0]);",
    "v = @sin;", "v = single(1:3) + 1i;",
])
def test_get_of_unsupported_class(engine, statement):
    tellurix.eval(engine, statement)
    with pytest.raises(RuntimeError) as raised:
        tellurix.get(engine, "v")
    assert str(raised.value) == ONLY_DOUBLE_AND_CHAR


@pytest.mark.parametrize("statement", ["v = ones(2, 2, 2);", "v = zeros(1, 1, 3) + 1i;",
                                       "v = ones(2, 3, 0, 2);"])
def test_get_of_more_than_two_dimensions(engine, statement):
    tellurix.eval(engine, statement)
    with pytest.raises(RuntimeError) as raised:
        tellurix.get(engine, "v")
    assert str(raised.value) == "Only 1-D and 2-D arrays are currently supported\n"


NON_NUMERIC = "Non-numeric array types not supported\n"
RANK = "Only 1D or 2D arrays are currently supported"

PUT_ERRORS = [
    ("object", np.array([1, None], dtype=object), NON_NUMERIC),
    ("unicode", np.array(["a", "b"]), NON_NUMERIC),
    ("bytes", np.array([b"a", b"b"]), NON_NUMERIC),
    ("void", np.zeros(2, dtype="V4"), NON_NUMERIC),
    ("structured", np.zeros(2, dtype=[("a", "f8")]), NON_NUMERIC),
    ("datetime", np.array(["2020-01-01"], dtype="datetime64[D]"), NON_NUMERIC),
    ("timedelta", np.array([3], dtype="timedelta64[s]"), NON_NUMERIC),
    ("rank-0 object", np.array(None, dtype=object), NON_NUMERIC),
    ("rank 3", np.zeros((2, 2, 2)), RANK),
    ("rank 3 object", np.empty((1, 1, 1), dtype=object), RANK),
    ("nested list of rank 3", [[[1.0]]], RANK),
    ("rank 4 empty", np.zeros((0, 1, 2, 3)), RANK),
]


@pytest.mark.parametrize("value, text", [e[1:] for e in PUT_ERRORS], ids=[e[0] for e in PUT_ERRORS])
def test_put_refusals(engine, value, text):
    tellurix.eval(engine, "x = 5;")
    with pytest.raises(RuntimeError) as raised:
        tellurix.put(engine, "x", value)
    assert str(raised.value) == text
    assert tellurix.get(engine, "x").tolist() == [5.0]  # the workspace is untouched


@pytest.mark.parametrize("value, error", [
    ([1, "a"], ValueError),
    ({"a": 1}, TypeError),
    ([[1, 2], [3]], ValueError),
    (object(), TypeError),
])
def test_numpy_errors_pass_through(engine, value, error):
    with pytest.raises(error):
        tellurix.put(engine, "x", value)


def available_side():
    """A square side whose doubles take 40 GiB, or twice the memory available if that is more:
    as a float64 view it would go into the shared region, which no /dev/shm limit bounds."""
    with open("/proc/meminfo") as meminfo:
        available = next(int(line.split()[1]) * 1024 for line in meminfo
                         if line.startswith("MemAvailable:"))
    return int((max(40 << 30, 2 * available) / 8) ** 0.5) + 1


@pytest.mark.parametrize("side, dtype", [(1 << 28, np.uint8), (1 << 31, np.uint8),
                                         (available_side(), np.float64)],
                         ids=["beyond memory", "beyond size_t", "beyond available memory"])
def test_matrix_too_large_to_create(engine, side, dtype):
    # A zero-stride view: tiny in Python, far beyond any memory as a matrix.
    # One-byte elements let NumPy describe more doubles than a size_t can count.
    huge = np.broadcast_to(np.zeros(1, dtype=dtype), (side, side))
    with pytest.raises(RuntimeError) as raised:
        tellurix.put(engine, "x", huge)
    assert str(raised.value) == "Out of MATLAB memory"
    tellurix.eval(engine, "still = 1;")
    assert tellurix.get(engine, "still").tolist() == [1.0]
