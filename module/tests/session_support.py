"""Comparing Python values exactly (type, dtype, shape, value) and asking Octave whether
two workspace variables are the same value of the same class and size."""
import numpy as np

import tellurix


def assert_same(got, expected, where="value"):
    """got equals expected in type, dtype, shape and value, recursively; NaNs match."""
    assert type(got) is type(expected), f"{where}: {type(got)!r} is not {type(expected)!r}"
    if isinstance(expected, dict):
        assert list(got) == list(expected), f"{where}: keys {list(got)} != {list(expected)}"
        for key in expected:
            assert_same(got[key], expected[key], f"{where}[{key!r}]")
    elif isinstance(expected, list):
        assert len(got) == len(expected), f"{where}: length {len(got)} != {len(expected)}"
        for i, (a, b) in enumerate(zip(got, expected)):
            assert_same(a, b, f"{where}[{i}]")
    elif isinstance(expected, np.ndarray):
        assert got.dtype == expected.dtype, f"{where}: dtype {got.dtype} != {expected.dtype}"
        assert got.shape == expected.shape, f"{where}: shape {got.shape} != {expected.shape}"
        if expected.dtype.names is not None:
            for name in expected.dtype.names:
                assert_same(got[name], expected[name], f"{where}.{name}")
        elif expected.dtype == object:
            for index in np.ndindex(expected.shape):
                assert_same(got[index], expected[index], f"{where}{list(index)}")
        else:
            assert np.array_equal(got, expected, equal_nan=expected.dtype.kind in "fc"), where
    elif isinstance(expected, np.generic):
        assert got.dtype == expected.dtype, f"{where}: dtype {got.dtype} != {expected.dtype}"
        assert got == expected or (got != got and expected != expected), f"{where}: {got} != {expected}"
    elif hasattr(expected, "tocsc"):  # SciPy sparse
        assert got.dtype == expected.dtype and got.shape == expected.shape, where
        assert (got != expected).nnz == 0, where
    else:
        assert got == expected, f"{where}: {got!r} != {expected!r}"


def octave_agrees(session, a, b):
    """Octave's verdict: a and b are equal (NaN to NaN), of one class, one size and one sparsity."""
    session.eval(f"agree__ = isequaln({a}, {b}) && strcmp(class({a}), class({b})) && "
                 f"isequal(size({a}), size({b})) && issparse({a}) == issparse({b});")
    return bool(session["agree__"])


def cell_row(*items):
    return tellurix.CellRow(items)


def cell_column(*items):
    return tellurix.CellColumn(items)


def objects(rows):
    """An object array of the given nested rows (each element kept as it is)."""
    shape = (len(rows), len(rows[0])) if rows else (0, 0)
    array = np.empty(shape, dtype=object)
    for index in np.ndindex(shape):
        array[index] = rows[index[0]][index[1]]
    return array


def records(shape, **fields):
    """A record array of the given shape, each field's values in C order."""
    array = np.zeros(shape, dtype=[(name, object) for name in fields])
    for name, values in fields.items():
        flat = array[name].reshape(-1)
        for i, value in enumerate(values):
            flat[i] = value
    return array
