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



def placed(values, big_shape, index):
    """values written into part of a larger array, and that part's view returned."""
    big = np.zeros(big_shape, values.dtype)
    big[index] = values
    return big[index]


# Each makes an array holding `values` in its own memory layout.
LAYOUTS = {
    "C order": np.ascontiguousarray,
    "Fortran order": np.asfortranarray,
    "reversed rows": lambda v: v[::-1].copy()[::-1],
    "reversed columns": lambda v: v[:, ::-1].copy()[:, ::-1],
    "reversed both": lambda v: v[::-1, ::-1].copy()[::-1, ::-1],
    "Fortran order, reversed columns": lambda v: np.ascontiguousarray(v[:, ::-1].T).T[:, ::-1],
    "stepped": lambda v: placed(v, (2 * v.shape[0], 3 * v.shape[1]), np.s_[::2, ::3]),
    "inside padded rows": lambda v: placed(v, (v.shape[0] + 2, v.shape[1] + 3),
                                           np.s_[1:v.shape[0] + 1, 1:v.shape[1] + 1]),
}
# Around the copy's strip of 16 lines, odd and even, and one large enough (over 24 MB) to be
# shared among threads.
LAYOUT_SHAPES = [(1, 1), (1, 37), (37, 1), (2, 2), (3, 5), (16, 16), (17, 33), (40, 130),
                 (0, 5), (1700, 1900)]


class ModuleFunctions:
    """tellurix.put/get/eval on a handle, with a row or column coming back as a vector."""

    def __init__(self, handle):
        self.handle = handle

    def put(self, name, value):
        tellurix.put(self.handle, name, value)

    def get(self, name):
        return tellurix.get(self.handle, name)

    def eval(self, statement):
        tellurix.eval(self.handle, statement)

    @staticmethod
    def shape_back(shape):
        return (shape[0] * shape[1],) if 1 in shape else shape


class SessionValues:
    """A tellurix.Session, which gives back every matrix with its shape, and 1-by-1 as a
    scalar."""

    def __init__(self, session):
        self.put, self.get, self.eval = session.put, session.get, session.eval

    @staticmethod
    def shape_back(shape):
        return () if shape == (1, 1) else shape


@pytest.fixture(scope="module")
def session():
    with tellurix.Session() as s:
        yield s


@pytest.fixture(params=["module functions", "Session"])
def transfers(request, engine, session):
    return ModuleFunctions(engine) if request.param == "module functions" else SessionValues(session)


@pytest.mark.parametrize("complex_values", [False, True], ids=["real", "complex"])
@pytest.mark.parametrize("layout", sorted(LAYOUTS))
@pytest.mark.parametrize("shape", LAYOUT_SHAPES, ids=lambda s: f"{s[0]}x{s[1]}")
def test_layout_goes_in_column_major_order_and_comes_back(transfers, shape, layout,
                                                          complex_values):
    rng = np.random.default_rng(shape[0] * 1000 + shape[1])
    values = rng.standard_normal(shape)
    if complex_values:
        values = values + 1j * rng.standard_normal(shape)
    value = LAYOUTS[layout](values)
    transfers.put("L", value)
    # A column of the elements in Octave's own order: put checked apart from get's matrix path.
    transfers.eval("flat = L(:); sz = size(L);")
    assert np.reshape(transfers.get("sz"), -1).tolist() == list(shape)
    np.testing.assert_array_equal(np.reshape(transfers.get("flat"), -1),
                                  values.reshape(-1, order="F"))
    back = transfers.get("L")
    assert back.shape == transfers.shape_back(shape)
    np.testing.assert_array_equal(back, values.reshape(back.shape))
