"""Every numeric dtype converts by value, in either byte order."""
import numpy as np
import pytest

import tellurix

REAL_TYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
              np.uint64, np.float16, np.float32, np.float64, np.longdouble]
COMPLEX_TYPES = [np.complex64, np.complex128, np.clongdouble]


def extremes(dtype):
    """A 2-by-3 array of dtype holding its extreme and sign-sensitive values."""
    dtype = np.dtype(dtype)
    if dtype.kind == "b":
        return np.array([[True, False, True], [False, False, True]])
    if dtype.kind in "iu":
        info = np.iinfo(dtype)
        values = [info.min, info.max, 0, 1, info.max // 3, info.min // 3 if info.min else 7]
    else:
        info = np.finfo(dtype)
        values = [-1.5, 0.25, float(min(info.max, 1e300)), -0.0, float(info.tiny), 3.0]
    return np.array(values, dtype=dtype).reshape(2, 3)


@pytest.mark.parametrize("byte_order", ["native", "swapped"])
@pytest.mark.parametrize("dtype", REAL_TYPES + COMPLEX_TYPES, ids=lambda t: np.dtype(t).name)
def test_numeric_dtypes_by_value(engine, dtype, byte_order):
    if np.dtype(dtype).kind == "c":
        part = extremes(np.zeros(1, dtype).real.dtype)
        value = (part + 1j * part[:, ::-1]).astype(dtype)
    else:
        value = extremes(dtype)
    if byte_order == "swapped":
        value = value.astype(value.dtype.newbyteorder())
    tellurix.put(engine, "T", value)
    is_complex = np.dtype(dtype).kind == "c"
    tellurix.eval(engine, "info = [double(isreal(T)), size(T), T(2, 1)];")
    info = tellurix.get(engine, "info")
    assert info[:3].tolist() == [0.0 if is_complex else 1.0, 2.0, 3.0]
    back = tellurix.get(engine, "T")
    want = value.astype(np.complex128 if is_complex else np.float64)
    assert back.dtype == want.dtype
    np.testing.assert_array_equal(back, want)
    assert info[3] == want[1, 0]


@pytest.mark.parametrize("dtype, stored", [(np.int8, -1.0), (np.uint8, 255.0), (np.int16, -1.0),
                                           (np.uint16, 65535.0), (np.int32, -1.0),
                                           (np.uint32, 4294967295.0), (np.int64, -1.0)])
def test_all_ones_bit_pattern(engine, dtype, stored):
    value = np.full(2 * np.dtype(dtype).itemsize, 0xFF, dtype=np.uint8).view(dtype)
    tellurix.put(engine, "b", value)
    assert tellurix.get(engine, "b").tolist() == [stored, stored]


def test_unaligned_doubles(engine):
    raw = bytearray(8 * 6 + 1)
    value = np.frombuffer(raw, dtype=np.float64, offset=1)
    value[...] = np.arange(6) * 1.5 - 2
    assert not value.flags.aligned
    tellurix.put(engine, "u", value.reshape(2, 3))
    np.testing.assert_array_equal(tellurix.get(engine, "u"), np.arange(6).reshape(2, 3) * 1.5 - 2)
