"""Shapes and values both ways, checked on the Octave side too."""
import numpy as np
import pytest

import tellurix


def expected_back(array):
    """What get returns for what put wrote: a row or column comes back as a vector."""
    array = np.asarray(array)
    if array.ndim < 2 or 1 in array.shape:
        return array.reshape(-1)
    return array


def octave_size(engine, name):
    tellurix.eval(engine, f"sz = size({name});")
    return tuple(int(v) for v in tellurix.get(engine, "sz"))


def sample(shape, complex_values=False, seed=0):
    rng = np.random.default_rng(seed)
    values = rng.standard_normal(shape)
    if complex_values:
        values = values + 1j * rng.standard_normal(shape)
    return values


# (value put, size Octave must see)
SHAPES = [
    (np.float64(2.5), (1, 1)),
    (np.array(-4.0), (1, 1)),
    (7, (1, 1)),
    (3.25, (1, 1)),
    (np.arange(5.0), (5, 1)),
    (np.arange(5.0).reshape(1, 5), (1, 5)),
    (np.arange(5.0).reshape(5, 1), (5, 1)),
    (sample((3, 4)), (3, 4)),
    (sample((37, 70)), (37, 70)),
    (sample((70, 37)), (70, 37)),
    (np.zeros((0, 0)), (0, 0)),
    (np.zeros((0, 3)), (0, 3)),
    (np.zeros((3, 0)), (3, 0)),
    (np.zeros((1, 0)), (1, 0)),
    (np.zeros((0, 1)), (0, 1)),
    (np.zeros(0), (0, 1)),
    ([], (0, 1)),
]


@pytest.mark.parametrize("complex_values", [False, True], ids=["real", "complex"])
@pytest.mark.parametrize("value, size", SHAPES, ids=[str(np.shape(v)) + type(v).__name__
                                                     for v, _ in SHAPES])
def test_round_trip_shape_and_values(engine, value, size, complex_values):
    if complex_values:
        value = np.asarray(value) * (1 - 2j) + 0.5j
    tellurix.put(engine, "A", value)
    assert octave_size(engine, "A") == size
    # Complex stays complex, empty or not, as Octave's own complex() keeps it.
    stays_complex = complex_values
    tellurix.eval(engine, "real_flag = double(isreal(A));")
    assert tellurix.get(engine, "real_flag").tolist() == [0.0 if stays_complex else 1.0]
    back = tellurix.get(engine, "A")
    want = expected_back(value)
    assert back.dtype == (np.complex128 if stays_complex else np.float64)
    assert back.shape == want.shape
    np.testing.assert_array_equal(back, want)


@pytest.mark.parametrize("rows, cols", [(1, 1), (1, 7), (7, 1), (2, 3), (33, 65), (64, 64),
                                        (100, 3), (3, 100), (0, 0), (0, 4), (4, 0), (1, 0),
                                        (0, 1)])
@pytest.mark.parametrize("complex_values", [False, True], ids=["real", "complex"])
def test_get_matrix_built_by_octave(engine, rows, cols, complex_values):
    count = rows * cols
    statement = f"M = reshape(1:{count}, {rows}, {cols});"
    if complex_values:
        statement += f" M = M + 1i * reshape({count}:-1:1, {rows}, {cols});"
    tellurix.eval(engine, statement)
    want = np.arange(1.0, count + 1).reshape(cols, rows).T
    if complex_values:
        want = want + 1j * np.arange(count, 0.0, -1).reshape(cols, rows).T
    back = tellurix.get(engine, "M")
    if count:
        assert back.dtype == (np.complex128 if complex_values else np.float64)
    np.testing.assert_array_equal(back, expected_back(want))
    assert back.shape == expected_back(want).shape


@pytest.mark.parametrize("shape", [(4, 6), (6, 4), (1, 5), (5,), (40, 33)])
def test_octave_computes_on_what_was_put(engine, shape):
    a = sample(shape, seed=3)
    tellurix.put(engine, "A", a)
    tellurix.eval(engine, "B = A.' * 2 + 1i; total = sum(A(:)); corner = A(end, 1);")
    a2 = a if a.ndim == 2 else a.reshape(-1, 1)
    np.testing.assert_allclose(tellurix.get(engine, "B"), expected_back(a2.T * 2 + 1j),
                               rtol=0, atol=0)
    np.testing.assert_allclose(tellurix.get(engine, "total"), [a.sum()], rtol=1e-12)
    assert tellurix.get(engine, "corner").tolist() == [a2[-1, 0]]


# put of plain Python values: how they turn into real or complex matrices.
OBJECTS = [
    ([1, 2, 3], (3, 1), True, [1, 2, 3]),
    ((1, 2, 3), (3, 1), True, [1, 2, 3]),
    ([[1, 2], [3, 4]], (2, 2), True, [[1, 2], [3, 4]]),
    ([1 + 0j, 2 + 0j], (2, 1), True, [1, 2]),
    ([1, 2 + 1j], (2, 1), False, [1, 2 + 1j]),
    ([complex(1, float("nan"))], (1, 1), False, [complex(1, float("nan"))]),
    ([float("nan"), 1], (2, 1), True, [float("nan"), 1]),
    (True, (1, 1), True, [1]),
    (2 - 3j, (1, 1), False, [2 - 3j]),
    (np.matrix([[1, 2], [3, 4]]), (2, 2), True, [[1, 2], [3, 4]]),
    ([[1, 2, 3]], (1, 3), True, [1, 2, 3]),
]


@pytest.mark.parametrize("value, size, real, back", OBJECTS,
                         ids=[repr(o[0]).replace(" ", "") for o in OBJECTS])
def test_put_of_python_values(engine, value, size, real, back):
    tellurix.put(engine, "V", value)
    assert octave_size(engine, "V") == size
    tellurix.eval(engine, "real_flag = double(isreal(V));")
    assert tellurix.get(engine, "real_flag").tolist() == [1.0 if real else 0.0]
    np.testing.assert_array_equal(tellurix.get(engine, "V"), np.array(back).reshape(-1)
                                  if 1 in size else np.array(back))


class Tagged(np.ndarray):
    """An ndarray subclass: taken through NumPy's conversion, not read in place."""


def test_ndarray_subclass_goes_through_numpy(engine):
    value = np.arange(6.0).reshape(2, 3).view(Tagged)
    tellurix.put(engine, "S", value)
    np.testing.assert_array_equal(tellurix.get(engine, "S"), np.arange(6.0).reshape(2, 3))
