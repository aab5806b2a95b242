"""Views are read in place through their strides and give what a contiguous copy gives."""
import numpy as np
import pytest

import tellurix

BASE = np.arange(1.0, 1 + 45 * 70).reshape(45, 70) / 7
CBASE = BASE + 1j * BASE[::-1]

VIEWS = {
    "transposed": lambda a: a.T,
    "stepped rows and columns": lambda a: a[::2, ::3],
    "reversed rows": lambda a: a[::-1],
    "reversed both": lambda a: a[::-1, ::-1],
    "transposed and reversed": lambda a: a.T[::-3, 1:],
    "one column": lambda a: a[:, 5],
    "one row stepped": lambda a: a[3, ::-4],
    "inner block": lambda a: a[10:40, 20:61],
    "column block as row": lambda a: a[:, 4:5].T,
    "from a 3-d array": lambda a: a.reshape(5, 9, 70)[:, 4, ::2],
    "broadcast": lambda a: np.broadcast_to(a[0], (3, 70)),
}


@pytest.mark.parametrize("base", [BASE, CBASE, BASE.astype(np.float32),
                                  BASE.astype(">f8"), CBASE.astype(">c16"),
                                  (BASE * 100).astype(np.int16)],
                         ids=["float64", "complex128", "float32", "big-endian float64",
                              "big-endian complex128", "int16"])
@pytest.mark.parametrize("view", sorted(VIEWS))
def test_view_writes_what_its_copy_writes(engine, view, base):
    value = VIEWS[view](base)
    assert not value.flags.owndata
    copy = np.ascontiguousarray(value)
    tellurix.put(engine, "V", value)
    tellurix.put(engine, "C", copy)
    tellurix.eval(engine, "same = double(isequal(V, C) && isequal(size(V), size(C)));")
    assert tellurix.get(engine, "same").tolist() == [1.0]
    back = tellurix.get(engine, "V")
    want = copy.astype(np.complex128 if copy.dtype.kind == "c" else np.float64)
    np.testing.assert_array_equal(back, want.reshape(-1) if 1 in want.shape or want.ndim < 2
                                  else want)

