"""Every class of value, both ways, with Octave as the oracle: what get gives is the value
Octave holds (type, dtype, shape), putting it back gives Octave the same value, class and
size; and what put sends is the value Octave is asked to compare it with."""
import subprocess
import sys

import numpy as np
import pytest
import scipy.sparse as sparse

import tellurix

from session_support import assert_same, cell_column, cell_row, objects, octave_agrees, records


@pytest.fixture(scope="module")
def session():
    with tellurix.Session() as s:
        yield s


def f64(rows):
    return np.array(rows, dtype=np.float64)


INTEGER_CLASSES = ["int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"]

# (Octave expression, what get must give)
FROM_OCTAVE = [
    ("[1 2; 3 4]", f64([[1, 2], [3, 4]])),
    ("[1; 2; 3]", f64([[1], [2], [3]])),
    ("[1 2 3]", f64([[1, 2, 3]])),
    ("zeros(0, 3)", np.zeros((0, 3))),
    ("zeros(3, 0)", np.zeros((3, 0))),
    ("[]", np.zeros((0, 0))),
    ("zeros(2, 0, 3)", np.zeros((2, 0, 3))),
    ("reshape(1:24, 2, 3, 4)", np.arange(1.0, 25).reshape((2, 3, 4), order="F")),
    ("pi", np.float64(np.pi)),
    ("NaN", np.float64("nan")),
    ("1:4", f64([[1, 2, 3, 4]])),
    ("eye(2)", f64([[1, 0], [0, 1]])),
    ("[1+2i; 3-4i]", np.array([[1 + 2j], [3 - 4j]])),
    ("complex(1, 0)", np.complex128(1)),
    ("single([1.5 2.5])", np.array([[1.5, 2.5]], dtype=np.float32)),
    ("single(1+2i)", np.complex64(1 + 2j)),
    ("single(reshape(1:8, 2, 2, 2)) * (1 + 1i)",
     (np.arange(1, 9, dtype=np.float32).reshape((2, 2, 2), order="F") * (1 + 1j)).astype(np.complex64)),
    ("reshape(1:8, 2, 2, 2) * 1i", np.arange(1, 9).reshape((2, 2, 2), order="F") * 1j),
    ("[true false; false true]", np.array([[True, False], [False, True]])),
    ("true", np.bool_(True)),
    ("false(0, 2)", np.zeros((0, 2), dtype=bool)),
    ("int8([-128 127])", np.array([[-128, 127]], dtype=np.int8)),
    ("intmax('uint64')", np.uint64(2**64 - 1)),
    ("intmin('int64')", np.int64(-2**63)),
    ("uint16(reshape(1:12, 3, 4)')", np.arange(1, 13, dtype=np.uint16).reshape(4, 3)),
    ("'hello'", "hello"),
    ("'h\u00e9llo \u2603'", "h\u00e9llo \u2603"),
    ("['a' char(0) 'b']", "a\x00b"),
    ("['ab'; 'cd']", np.array(["ab", "cd"])),
    ("''", np.array([], dtype="<U1")),
    ("repmat('ab', [2 1 2])", np.array([["ab", "ab"], ["ab", "ab"]])),
    ("{1, 'a'}", cell_row(np.float64(1), "a")),
    ("{1; 'a'}", cell_column(np.float64(1), "a")),
    ("{int8(5)}", cell_row(np.int8(5))),
    ("cell(1, 0)", cell_row()),
    ("{}", objects([])),
    ("{1, 2; 'x', []}", objects([[np.float64(1), np.float64(2)], ["x", np.zeros((0, 0))]])),
    ("{{1, {2}}, {'deep'; {true}}}",
     cell_row(cell_row(np.float64(1), cell_row(np.float64(2))),
              cell_column("deep", cell_row(np.bool_(True))))),
    ("struct('a', 1, 'b', 'x')", {"a": np.float64(1), "b": "x"}),
    ("struct()", {}),
    ("struct('zeta', 1, 'alpha', 2)", {"zeta": np.float64(1), "alpha": np.float64(2)}),
    ("struct('a', {1, 2})", records((1, 2), a=[np.float64(1), np.float64(2)])),
    ("struct('a', {}, 'b', {})", records((0, 0), a=[], b=[])),
    ("struct('a', {1; 'x'})", records((2, 1), a=[np.float64(1), "x"])),
    ("struct('c', {{struct('s', {{1, {int16(2)}}}), 'text'}})",
     {"c": cell_row({"s": cell_row(np.float64(1), cell_row(np.int16(2)))}, "text")}),
    ("sparse([1 0; 0 2])", sparse.csc_matrix(f64([[1, 0], [0, 2]]))),
    ("sparse([0 1i; 2 0])", sparse.csc_matrix(np.array([[0, 1j], [2, 0]]))),
    ("sparse([true false; false true])", sparse.csc_matrix(np.array([[True, False], [False, True]]))),
    ("sparse(3, 4)", sparse.csc_matrix((3, 4))),
] + [(f"{name}([1 2; 3 4])", np.array([[1, 2], [3, 4]], dtype=name)) for name in INTEGER_CLASSES]


@pytest.mark.parametrize("expression,expected", FROM_OCTAVE, ids=[e for e, _ in FROM_OCTAVE])
def test_get_gives_the_value_and_putting_it_back_gives_octave_the_same(session, expression, expected):
    session.eval(f"v = {expression};")
    got = session.get("v")
    assert_same(got, expected)
    session.put("w", got)
    assert octave_agrees(session, "v", "w"), expression


# (Python value, Octave expression it must equal, in class and size too)
TO_OCTAVE = [
    (True, "true"),
    (5, "int64(5)"),
    (-2**63, "intmin('int64')"),
    (2**64 - 1, "intmax('uint64')"),
    (1.5, "1.5"),
    (2 + 3j, "complex(2, 3)"),
    ("h\u00e9llo \u2603", "'h\u00e9llo \u2603'"),
    ("", "char(zeros(1, 0))"),
    (b"ab\x00c", "['ab' char(0) 'c']"),
    (None, "[]"),
    ([1.0, 2, 3], "[1 2 3]"),
    ([1, 2, 3], "int64([1 2 3])"),
    ([[1.0, 2], [3, 4]], "[1 2; 3 4]"),
    ([True, False], "[true false]"),
    ([], "zeros(1, 0)"),
    ([1, "a"], "{int64(1), 'a'}"),
    (("a", "b"), "{'a', 'b'}"),
    ([{"x": 1.0}, None], "{struct('x', 1), []}"),
    (cell_column(1.0, "x"), "{1; 'x'}"),
    (cell_row(), "cell(1, 0)"),
    ({"x": 1.0, "y": [1.0, 2.0]}, "struct('x', 1, 'y', [1 2])"),
    ({}, "struct()"),
    ({"c": [{"x": 1.0}, "s"]}, "struct('c', {{struct('x', 1), 's'}})"),
    (np.arange(6, dtype=np.int16).reshape(2, 3), "int16([0 1 2; 3 4 5])"),
    (np.arange(24.0).reshape(2, 3, 4), "permute(reshape(0:23, [4 3 2]), [3 2 1])"),
    (np.arange(12.0).reshape(3, 4)[:, ::2], "[0 2; 4 6; 8 10]"),
    (np.arange(6.0).reshape(2, 3).T, "[0 3; 1 4; 2 5]"),
    (np.arange(4.0)[::-1], "[3 2 1 0]"),
    (np.array([[1, 2]], dtype=">i4"), "int32([1 2])"),
    (np.array([1.5, -2], dtype=">f8"), "[1.5 -2]"),
    (np.array([1 + 1j, 2], dtype=">c16"), "[1+1i 2]"),
    (np.array(3, dtype=np.uint8), "uint8(3)"),
    (np.uint8(3), "uint8(3)"),
    (np.float32(0.5), "single(0.5)"),
    (np.array([1, 2], dtype=np.float32), "single([1 2])"),
    (np.array([1 + 2j], dtype=np.complex64), "single(1+2i)"),
    (np.array([[1j, 2], [3, 4]]).T, "[1i 3; 2 4]"),
    (np.array([0.5], dtype=np.float16), "single(0.5)"),
    (np.array([0.5], dtype=np.longdouble), "0.5"),
    (np.ones((2, 0, 3), dtype=np.int8), "int8(zeros(2, 0, 3))"),
    (np.array(["ab", "cd"]), "['ab'; 'cd']"),
    (np.array(["a", "bcd"]), "['a  '; 'bcd']"),
    (np.array([b"xy", b"zw"]), "['xy'; 'zw']"),
    (objects([[1.0, "a"], [None, 2.0]]), "{1, 'a'; [], 2}"),
    (np.array([1.0, "a"], dtype=object), "{1, 'a'}"),
    (records((2,), a=[1.0, 2.0], b=["x", "y"]), "struct('a', {1, 2}, 'b', {'x', 'y'})"),
    (records((0, 0), a=[]), "struct('a', {})"),
    (sparse.csr_matrix(f64([[1, 0], [0, 2]])), "sparse([1 0; 0 2])"),
    (sparse.coo_matrix(np.array([[0, 1j], [0, 0]])), "sparse([0 1i; 0 0])"),
    (sparse.csc_matrix(np.array([[True], [False]])), "sparse([true; false])"),
    (sparse.csc_matrix(np.array([[1, 0], [0, 3]], dtype=np.int32)), "sparse([1 0; 0 3])"),
]


@pytest.mark.parametrize("value,expression", TO_OCTAVE, ids=[e for _, e in TO_OCTAVE])
def test_put_gives_octave_the_value(session, value, expression):
    session.put("v", value)
    session.eval(f"e = {expression};")
    assert octave_agrees(session, "v", "e"), expression


# Values in the forms get gives them come back from a put exactly as they went.
ROUND_TRIPS = [
    f64([[1, 2], [3, 4]]),
    np.arange(6, dtype=np.int16).reshape(2, 3),
    np.arange(24.0).reshape(2, 3, 4),
    np.zeros((2, 0, 3), dtype=np.int8),
    np.array([[1 + 2j, 3]], dtype=np.complex64),
    np.array([[True, False]]),
    np.uint64(2**64 - 1),
    np.float32(0.5),
    np.complex128(2 + 3j),
    np.bool_(False),
    "h\u00e9llo \u2603",
    np.array(["ab", "cd"]),
    cell_row(np.float64(1), "a", cell_column(np.int8(2), {"k": np.float64(3)})),
    cell_column(),
    {"x": np.float64(1), "y": f64([[1, 2]]), "z": {}},
    objects([[np.float64(1), "a"], [np.zeros((0, 0)), cell_row()]]),
    records((1, 2), a=[np.float64(1), "x"], b=[{}, cell_row()]),
    records((0, 3), a=[]),
    sparse.csc_matrix(f64([[0, 1.5], [2, 0]])),
]


@pytest.mark.parametrize("value", ROUND_TRIPS, ids=[repr(v)[:40] for v in ROUND_TRIPS])
def test_put_then_get_gives_the_same_value(session, value):
    session.put("v", value)
    assert_same(session.get("v"), value)


@pytest.mark.parametrize("expression,class_name", [
    ("@sin", "function_handle"),
    ("{1, @sin}", "function_handle"),
    ("struct('f', {{containers.Map()}})", "containers.Map"),
])
def test_values_that_cannot_be_converted_name_their_class(session, expression, class_name):
    session.eval(f"v = {expression};")
    with pytest.raises(tellurix.EngineError) as raised:
        session.get("v")
    assert class_name in raised.value.message
    assert session.call("plus", 1.0, 1.0) == 2.0  # the session goes on


@pytest.mark.parametrize("value,error,named", [
    (object(), TypeError, "object"),
    ({1, 2}, TypeError, "set"),
    ({1: 2.0}, TypeError, "int"),
    ({"not valid": 1.0}, ValueError, "not valid"),
    ({"a" * 64: 1.0}, ValueError, "a" * 64),
    (np.array(["2020-01-01"], dtype="datetime64[D]"), TypeError, "datetime64"),
    ([1.0, object()], TypeError, "object"),
    ({"inner": [lambda: 0]}, TypeError, "function"),
    (2**64, OverflowError, "int"),
])
def test_what_cannot_be_converted_fails_before_reaching_the_engine(session, value, error, named):
    session.put("v", "untouched")
    with pytest.raises(error) as raised:
        session.put("v", value)
    assert named in str(raised.value)
    assert session["v"] == "untouched"


def test_nesting_deeper_than_the_engine_allows_is_refused_cleanly(session):
    deep = 1.0
    for _ in range(300):
        deep = [deep, "x"]
    with pytest.raises(tellurix.EngineError) as raised:
        session.put("v", deep)
    assert "nested" in raised.value.message
    session.eval("v = cell(1, 1); for i = 1:300, v = {v}; end")
    with pytest.raises(tellurix.EngineError) as raised:
        session.get("v")
    assert "nested" in raised.value.message
    assert session.call("plus", 1.0, 2.0) == 3.0


def test_sparse_without_scipy_is_a_clear_error_and_the_session_goes_on():
    # SciPy made unimportable in a child process, as on a machine without python3-scipy.
    script = (
        "import sys; sys.modules['scipy'] = None\n"
        "import tellurix\n"
        "with tellurix.Session() as s:\n"
        "    s.eval('v = sparse([1 0; 0 2]);')\n"
        "    try:\n"
        "        s.get('v')\n"
        "    except tellurix.EngineError as error:\n"
        "        print(error.message)\n"
        "    print(s.call('plus', 1.0, 2.0))\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr
    message, after = result.stdout.strip().splitlines()
    assert "SciPy" in message and "python3-scipy" in message
    assert after == "3.0"


def forged_sparse(**attributes):
    """A compressed-column matrix whose arrays are replaced after it was made, and which hands
    itself over as it is (no copy, no tidying)."""
    class Forged(sparse.csc_matrix):
        def tocsc(self, copy=False):
            return self

        def sum_duplicates(self):
            pass

    matrix = Forged(f64([[1, 0], [0, 2]]))
    for name, value in attributes.items():
        setattr(matrix, name, value)
    return matrix


# Sparse matrices whose arrays disagree: each is refused before anything is copied.
FORGED_SPARSE = {
    "data longer than indices": dict(data=np.ones(1 << 20)),
    "data shorter than indices": dict(data=np.ones(1)),
    "indptr too short": dict(indptr=np.array([0, 2])),
    "indptr past the values": dict(indptr=np.array([0, 1, 5])),
    "indptr decreasing": dict(indptr=np.array([0, 3, 2])),
    "indptr not from zero": dict(indptr=np.array([1, 1, 2])),
    "row index past the rows": dict(indices=np.array([0, 7])),
    "negative row index": dict(indices=np.array([-1, 1])),
    "rows out of order": dict(indices=np.array([1, 0]), indptr=np.array([0, 2, 2])),
    "negative shape": dict(_shape=(-2, 2)),
}


@pytest.mark.parametrize("attributes", FORGED_SPARSE.values(), ids=FORGED_SPARSE.keys())
def test_sparse_whose_arrays_disagree_is_refused(session, attributes):
    session.put("v", "untouched")
    with pytest.raises(ValueError) as raised:
        session.put("v", forged_sparse(**attributes))
    assert "malformed sparse matrix" in str(raised.value)
    assert session["v"] == "untouched"


def overriding(part, replacement):
    """An ndarray subclass whose .real or .imag gives replacement instead of its own part."""
    return type(f"Overridden_{part}", (np.ndarray,), {part: property(lambda self: replacement)})


# A subclass's .real and .imag may give anything; the values put are those in its buffer.
OVERRIDDEN_PARTS = [
    (part, replacement, value)
    for part in ("real", "imag")
    for replacement in (np.ones((2000, 2000)), np.ones(1), "not an array")
    for value in (np.array([1 + 2j, 3 - 4j]), np.array([[1 + 2j], [3 - 4j]], dtype=np.complex64),
                  np.arange(8).reshape(2, 2, 2) * (1 + 1j))
]


@pytest.mark.parametrize("part, replacement, value", OVERRIDDEN_PARTS,
                         ids=[f"{p}-{type(r).__name__}{getattr(r, 'shape', '')}-{v.dtype}{v.shape}"
                              for p, r, v in OVERRIDDEN_PARTS])
def test_put_reads_complex_parts_from_the_buffer_not_from_attributes(session, part, replacement,
                                                                      value):
    session.put("expected", value)
    session.put("v", value.view(overriding(part, replacement)))
    assert octave_agrees(session, "v", "expected")


# A child process, so that a C stack overflow shows as its exit status.
DEEP_CHILD = r"""
import sys, tellurix
sys.setrecursionlimit(10 ** 7)
for wrap in (lambda v: {"a": v}, lambda v: tellurix.CellRow([v]), lambda v: [v, "x"]):
    deep = 1.0
    for _ in range(200000):
        deep = wrap(deep)
    with tellurix.Session() as s:
        try:
            s.put("v", deep)
            print("accepted")
        except tellurix.EngineError as error:
            print(error.message)
        print(s.call("plus", 1.0, 2.0))
"""


def test_nesting_beyond_any_stack_is_refused_with_python_recursion_unlimited():
    result = subprocess.run([sys.executable, "-c", DEEP_CHILD], capture_output=True, text=True,
                            timeout=300)
    assert result.returncode == 0, (result.returncode, result.stderr[-2000:])
    assert result.stdout.split("\n")[:-1] == ["values nested deeper than 256 levels", "3.0"] * 3


@pytest.mark.parametrize("levels, accepted", [(256, True), (257, False)])
def test_nesting_limit_is_the_engines(session, levels, accepted):
    deep = 1.0
    for _ in range(levels):
        deep = {"a": deep}
    if accepted:
        session.put("v", deep)
        session.eval("depth = 0; x = v; while isstruct(x), x = x.a; depth++; end")
        assert session["depth"] == levels
    else:
        with pytest.raises(tellurix.EngineError, match="values nested deeper than 256 levels"):
            session.put("v", deep)


def beyond_memory_side(bytes_per_element):
    """A square side whose matrix takes 40 GiB, or twice the memory available if that is more."""
    with open("/proc/meminfo") as meminfo:
        available = next(int(line.split()[1]) * 1024 for line in meminfo
                         if line.startswith("MemAvailable:"))
    return int((max(40 << 30, 2 * available) / bytes_per_element) ** 0.5) + 1


@pytest.mark.parametrize("element, bytes_per_element", [
    (np.array(1.0), 8),                # copied straight into the shared region
    (np.array(1 + 1j), 16),
    (np.array(1, dtype=np.int32), 4),  # converted through NumPy
])
def test_value_larger_than_memory_is_refused_before_anything_grows(session, element,
                                                                    bytes_per_element):
    side = beyond_memory_side(bytes_per_element)
    huge = np.broadcast_to(element, (side, side))
    session.put("v", "untouched")
    with pytest.raises(MemoryError) as raised:
        session.put("v", huge)
    needed = side * side * bytes_per_element / (1 << 30)
    assert f"needs {needed:.1f} GiB" in str(raised.value)
    assert session["v"] == "untouched"


# Record arrays whose fields hold sub-arrays: each struct element gets its whole sub-array.
SUB_ARRAY_RECORDS = {
    "matrix field": (np.dtype([("a", "f8", (2, 3)), ("b", "i4")]),
                     "struct('a', {reshape(0:5, 3, 2).', 7 * ones(2, 3)}, 'b', {int32(5), int32(6)})"),
    "vector field": (np.dtype([("v", "u1", (3,))]), "struct('v', {uint8([0 1 2]), uint8([7 7 7])})"),
}


@pytest.mark.parametrize("dtype, expression", SUB_ARRAY_RECORDS.values(), ids=SUB_ARRAY_RECORDS.keys())
def test_record_sub_array_fields_arrive_whole(session, dtype, expression):
    value = np.zeros(2, dtype=dtype)
    first = dtype.names[0]
    value[first][0] = np.arange(value[first][0].size).reshape(value[first][0].shape)
    value[first][1] = 7
    if "b" in dtype.names:
        value["b"] = [5, 6]
    session.put("v", value)
    session.eval(f"e = {expression};")
    assert octave_agrees(session, "v", "e")
    back = session["v"]  # one object field per struct field, each element its own array
    for k in range(2):
        for name in dtype.names:
            np.testing.assert_array_equal(np.asarray(back[name][0, k]).reshape(value[name][k].shape),
                                          value[name][k])


@pytest.mark.parametrize("entries", [{(1, 2): 4.0, (0, 0): -1.0}, {}], ids=["filled", "empty"])
def test_dok_matrix_is_sparse_not_a_struct(session, entries):
    value = sparse.dok_matrix((3, 3))
    for key, entry in entries.items():
        value[key] = entry
    session.put("v", value)
    session.eval("is_sparse = issparse(v); dense = full(v);")
    assert session["is_sparse"] == True
    np.testing.assert_array_equal(session["dense"], value.toarray())


# Octave keeps a complex value whose imaginary parts are all zero complex (complex() makes
# them, iscomplex tells), empty ones too: so does every round trip, both ways.
ZERO_IMAGINARY = {
    "complex128 [3+0j]": np.array([3 + 0j]),
    "complex128 2x2 zeros": np.zeros((2, 2), dtype=np.complex128),
    "complex128 0x3": np.zeros((0, 3), dtype=np.complex128),
    "complex64 0x3": np.zeros((0, 3), dtype=np.complex64),
    "complex64 scalar": np.complex64(3),
}


@pytest.mark.parametrize("what", sorted(ZERO_IMAGINARY))
def test_zero_imaginary_values_stay_complex_in_octave(session, what):
    value = ZERO_IMAGINARY[what]
    session["z"] = value
    session.eval("flag = iscomplex(z);")
    assert session["flag"], what
    back = session["z"]
    assert np.iscomplexobj(back) and np.size(back) == np.size(value), what


@pytest.mark.parametrize("expression", ["complex(3, 0)", "complex(zeros(0, 3), 0)",
                                        "complex(single([1 2]), 0)"])
def test_zero_imaginary_values_from_octave_stay_complex_when_put_back(session, expression):
    session.eval(f"z = {expression};")
    got = session["z"]
    assert np.iscomplexobj(got), expression
    session["back"] = got
    session.eval("same = iscomplex(back) && isequal(size(back), size(z)) && strcmp(class(back), class(z));")
    assert session["same"], expression
