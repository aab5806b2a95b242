"""Workspace names are only ever names: nothing in one is run as a statement."""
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
