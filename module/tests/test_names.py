"""Workspace names are only ever names: nothing in one is run as a statement."""
import numpy as np
import pytest

import tellurix

PUT_FAILED = "Unable to put matrix into MATLAB workspace\n"
GET_FAILED = "Unable to get matrix from MATLAB workspace\n"


@pytest.fixture
def marker(tmp_path):
    """A file that a name crafted as a statement would create if it ever ran."""
    return tmp_path / "ran"


TEMPLATES = ["x = 1; {touch}", "{touch}", "x; {touch}; y", "x\n{touch}", "x,{touch}"]


@pytest.mark.parametrize("template", TEMPLATES)
def test_statement_like_name_never_runs(engine, marker, template):
    touch = f"fclose(fopen('{marker}', 'w'));"
    name = template.format(touch=touch)
    with pytest.raises(RuntimeError) as raised:
        tellurix.put(engine, name, [1.0])
    assert str(raised.value) == PUT_FAILED
    with pytest.raises(RuntimeError) as raised:
        tellurix.get(engine, name)
    assert str(raised.value) == GET_FAILED
    assert not marker.exists()
    # The same text given to eval does run: the check above would have seen it.
    tellurix.eval(engine, touch)
    assert marker.exists()


@pytest.mark.parametrize("name", ["", "1abc", "a b", "x(1)", "x.y", "a-b", "\u00e9", "for",
                                  "end"])
def test_names_that_are_not_identifiers_are_refused(engine, name):
    with pytest.raises(RuntimeError) as raised:
        tellurix.put(engine, name, [1.0])
    assert str(raised.value) == PUT_FAILED
    with pytest.raises(RuntimeError) as raised:
        tellurix.get(engine, name)
    assert str(raised.value) == GET_FAILED


@pytest.mark.parametrize("name", ["x", "_a", "A1_b2",
                                  "a" * 60])
def test_identifiers_are_accepted(engine, name):
    tellurix.put(engine, name, [3.0])
    tellurix.eval(engine, f"check = {name} * 2;")
    assert tellurix.get(engine, "check").tolist() == [6.0]


def test_missing_variable(engine):
    with pytest.raises(RuntimeError) as raised:
        tellurix.get(engine, "no_such_variable_here")
    assert str(raised.value) == GET_FAILED


@pytest.fixture
def session():
    with tellurix.Session() as s:
        yield s


# Every way a Session takes a name; a NUL in it would cut it short in C.
NAME_USES = {
    "get": lambda s, name: s.get(name),
    "subscript": lambda s, name: s[name],
    "put": lambda s, name: s.put(name, 2.0),
    "assign": lambda s, name: s.__setitem__(name, 2.0),
    "call": lambda s, name: s.call(name.replace("a", "sin", 1), 1.0),
    "struct field": lambda s, name: s.put("b", {name: 2.0}),
    "record field": lambda s, name: s.put("b", np.zeros(2, dtype=[(name, object)])),
}


@pytest.mark.parametrize("use", NAME_USES.values(), ids=NAME_USES.keys())
@pytest.mark.parametrize("name", ["a\0anything", "a\0", "a\0; b = 3"])
def test_session_names_with_nul_are_refused(session, use, name):
    session["a"] = 1.0
    with pytest.raises(ValueError, match="null character"):
        use(session, name)
    assert session["a"] == 1.0
    assert "b" not in session
