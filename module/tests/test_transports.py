"""The same values over both transports: memory shared with a local engine, and the pipe."""

import numpy as np
import pytest

import tellurix
from conftest import TRANSPORTS, on_transport

REGION = "memfd:tellurix-region"


def region_mappings():
    """(start, end) of each mapping of shared memory in this process, from the kernel."""
    with open("/proc/self/maps") as maps:
        return [tuple(int(a, 16) for a in line.split()[0].split("-"))
                for line in maps if REGION in line]


def mapped_regions():
    return len(region_mappings())


def mapped_region_bytes():
    return sum(end - start for start, end in region_mappings())


@pytest.fixture(scope="module", params=TRANSPORTS)
def session(request):
    """A session on the given transport, checked to be on it after its first large value."""
    with on_transport(request.param):
        handle = tellurix.open()
    before = mapped_regions()
    tellurix.put(handle, "probe", np.ones((300, 300)))
    assert mapped_regions() - before == (1 if request.param == "shared" else 0)
    yield handle
    tellurix.close(handle)


def octave_sum(session, name):
    """The sum Octave computes for a variable, so each side is checked by the other."""
    tellurix.eval(session, f"s = sum({name}(:));")
    return tellurix.get(session, "s")[0]


BASE = np.arange(600 * 500, dtype=np.float64).reshape(600, 500) / 7 - 900

DTYPES = [np.float64, np.float32, np.int8, np.uint8, np.int16, np.uint16, np.int32,
          np.uint32, np.int64, np.complex128, np.complex64, ">f8", ">c16"]


@pytest.mark.parametrize("dtype", DTYPES, ids=[np.dtype(d).str for d in DTYPES])
def test_every_dtype_arrives_as_sent(session, dtype):
    value = (BASE + 1j * BASE[::-1]) if np.dtype(dtype).kind == "c" else BASE
    value = value.astype(dtype)
    tellurix.put(session, "D", value)
    back = tellurix.get(session, "D")
    want = value.astype(np.complex128 if np.dtype(dtype).kind == "c" else np.float64)
    np.testing.assert_array_equal(back, want)
    assert octave_sum(session, "D") == pytest.approx(want.sum(), rel=1e-9)


VIEWS = {
    "transposed": lambda a: a.T,
    "stepped": lambda a: a[::2, ::3],
    "reversed": lambda a: a[::-1, ::-1],
    "fortran order": np.asfortranarray,
    "column of a 3-d array": lambda a: a.reshape(6, 100, 500)[:, 7, :],
}


@pytest.mark.parametrize("complex_values", [False, True], ids=["real", "complex"])
@pytest.mark.parametrize("view", sorted(VIEWS))
def test_strided_views_arrive_as_their_copies(session, view, complex_values):
    base = BASE + 1j * BASE.T[:, ::-1].T if complex_values else BASE
    value = VIEWS[view](base)
    tellurix.put(session, "V", value)
    np.testing.assert_array_equal(tellurix.get(session, "V"), np.ascontiguousarray(value))


@pytest.mark.parametrize("shape", [(0, 0), (0, 700), (700, 0)])
def test_empty_matrices(session, shape):
    tellurix.put(session, "E", np.zeros(shape))
    tellurix.eval(session, "sz = size(E);")
    assert tuple(tellurix.get(session, "sz")) == shape


def test_matrices_built_by_octave_come_back_row_major(session):
    tellurix.eval(session, "M = reshape(1:1200*900, 1200, 900) + 0.5i;")
    back = tellurix.get(session, "M")
    want = np.arange(1, 1200 * 900 + 1, dtype=np.float64).reshape(900, 1200).T + 0.5j
    np.testing.assert_array_equal(back, want)


def test_largest_matrix_both_ways(session):
    """4000x4000 doubles: 128 MB each way, more than a session keeps mapped."""
    value = np.arange(4000 * 4000, dtype=np.float64).reshape(4000, 4000)
    value[::7] *= -1
    tellurix.put(session, "L", value)
    assert octave_sum(session, "L") == value.sum()
    back = tellurix.get(session, "L")
    np.testing.assert_array_equal(back, value)
    del back
    # The growth stays while such values move, and goes with the first call that moves none.
    shared = mapped_regions() > 0
    assert mapped_region_bytes() >= (value.nbytes if shared else 0)
    tellurix.eval(session, "1;")
    assert mapped_region_bytes() <= 32 << 20


def test_a_statement_cannot_shrink_the_region_it_shares(session):
    """A shrunk region would turn the client's next read into SIGBUS; the file is sealed."""
    tellurix.put(session, "G", BASE)
    shared = mapped_regions() > 0
    tellurix.eval(session, """[status, said] = system(sprintf(['for f in /proc/%d/fd/*; do ' ...
        'case $(readlink $f) in *tellurix-region*) truncate -s 0 $f || exit 1;; esac; done'], ...
        getpid()));""")
    # Refused where there is a region; on the pipe there is none to find.
    assert tellurix.get(session, "status")[0] == (1.0 if shared else 0.0)
    np.testing.assert_array_equal(tellurix.get(session, "G"), BASE)


SESSION_VALUES = {
    "real matrix": BASE,
    "complex matrix": BASE + 1j * BASE[::-1],
    "transposed view": BASE.T,
    "stepped complex view": (BASE - 2j * BASE)[::3, ::-2],
    "large matrix": np.arange(2000 * 1500, dtype=np.float64).reshape(2000, 1500) - 1e6,
    "single matrix": BASE.astype(np.float32),
    "cell of matrices": tellurix.CellRow([BASE, BASE.astype(np.int16), "text"]),
    "struct with a matrix": {"m": BASE + 1j, "n": 2.0},
}


def same_value(got, sent):
    if isinstance(sent, dict):
        return got.keys() == sent.keys() and all(same_value(got[k], sent[k]) for k in sent)
    if isinstance(sent, (list, tuple)):
        return len(got) == len(sent) and all(same_value(g, s) for g, s in zip(got, sent))
    if isinstance(sent, str):
        return got == sent
    return np.array_equal(np.asarray(got), np.asarray(sent)) and np.asarray(got).dtype == np.asarray(sent).dtype


@pytest.mark.parametrize("transport", TRANSPORTS)
def test_session_values_arrive_as_sent(transport):
    with on_transport(transport):
        session = tellurix.Session()
    with session as s:
        for what, value in SESSION_VALUES.items():
            s["v"] = value
            assert same_value(s["v"], value), what
            # Octave's own view of it agrees: the data was not changed on the way in.
            if isinstance(value, np.ndarray):
                s.eval("t = sum(double(v(:)));")
                assert s["t"] == pytest.approx(value.astype(np.complex128).sum()), what
