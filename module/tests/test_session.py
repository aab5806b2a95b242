"""tellurix.Session as a Python user meets it: opening and closing, statements and their
errors, the mapping forms, calls with nargout, and a dead engine."""
import os
import signal

import numpy as np
import pytest

import tellurix


@pytest.fixture(scope="module")
def session():
    with tellurix.Session() as s:
        yield s


def test_with_opens_and_closes_and_close_is_idempotent():
    with tellurix.Session() as s:
        assert s.alive
        handle = s.handle
        tellurix.eval(handle, "from_module = 7;")  # the module's functions take its handle
        assert s["from_module"] == 7
    assert not s.alive
    s.close()
    with pytest.raises(RuntimeError, match="Invalid MATLAB engine handle"):
        tellurix.eval(handle, "1;")
    with pytest.raises(tellurix.EngineGone):
        s.eval("1;")
    assert "closed" in repr(s)


def test_a_failed_start_is_an_engine_error():
    with pytest.raises(tellurix.EngineError):
        tellurix.Session("exit 3")


def test_exceptions_are_runtime_errors():
    assert issubclass(tellurix.EngineError, RuntimeError)
    assert issubclass(tellurix.EngineGone, tellurix.EngineError)
    assert issubclass(tellurix.CellRow, list) and issubclass(tellurix.CellColumn, list)


def test_eval_prints_to_stdout(session, capsys):
    session.eval("disp('shown'); x = 3")
    out = capsys.readouterr().out
    assert "shown\n" in out and "x = 3" in out


@pytest.mark.parametrize("statement,message,identifier", [
    ("error('my:id', 'went %s', 'wrong')", "went wrong", "my:id"),
    ("error('plain')", "plain", ""),
    ("undefined_thing_here + 1", "'undefined_thing_here' undefined near line 1, column 17",
     "Octave:undefined-function"),
    ("[1 2] * [3 4]", "operator *: nonconformant arguments (op1 is 1x2, op2 is 1x2)",
     "Octave:nonconformant-args"),
])
def test_a_failing_statement_raises_with_message_and_identifier(session, capsys, statement,
                                                                message, identifier):
    with pytest.raises(tellurix.EngineError) as raised:
        session.eval(f"disp('before'); {statement}")
    assert raised.value.message == message
    assert raised.value.identifier == identifier
    assert str(raised.value) == message
    assert "before" in capsys.readouterr().out  # what it printed first still shows
    session.eval("after = 1;")
    assert session["after"] == 1


def test_mapping_forms(session):
    session["m"] = 2.5
    assert "m" in session
    assert session["m"] == 2.5
    del session["m"]
    assert "m" not in session
    for missing in ("m", "never_set"):
        with pytest.raises(KeyError):
            session[missing]
        with pytest.raises(KeyError):
            del session[missing]
    assert "not a name" not in session and 3 not in session
    with pytest.raises(TypeError):
        session[3]
    with pytest.raises(tellurix.EngineError, match="invalid variable name"):
        session["not a name"] = 1.0


def test_call_returns_results_and_leaves_the_workspace_alone(session):
    session.eval("clear all; kept = 1;")
    a = np.random.default_rng(3).standard_normal((5, 4))
    u, s, v = session.call("svd", a, nargout=3)
    assert u.shape == (5, 5) and s.shape == (5, 4) and v.shape == (4, 4)
    assert np.allclose(u @ s @ v.T, a)
    assert session.call("numel", a) == np.float64(20)
    assert session.call("size", np.zeros((2, 3)), nargout=2) == (np.float64(2), np.float64(3))
    assert session.call("who") == tellurix.CellColumn(["kept"])


def test_call_with_nargout_zero_returns_none_and_prints(session, capsys):
    assert session.call("disp", "text", nargout=0) is None
    assert capsys.readouterr().out == "text\n"


@pytest.mark.parametrize("function,args,kwargs,raised,text", [
    ("no_such_function_here", (), {}, tellurix.EngineError, "no_such_function_here"),
    ("error", ("my:id", "bad"), {"nargout": 0}, tellurix.EngineError, "bad"),
    ("sin", (1.0,), {"nargout": 2}, tellurix.EngineError, "sin"),
    ("disp(1)", (), {}, tellurix.EngineError, "invalid function name"),
    ("sin", (object(),), {}, TypeError, "object"),
    ("sin", (1.0,), {"nargout": -1}, ValueError, "nargout"),
    ("sin", (1.0,), {"other": 1}, TypeError, "nargout"),
    # The engine's limit, checked before anything is allocated or sent.
    ("sin", (1.0,), {"nargout": 2**31 - 1}, ValueError, "4096"),
    ("sin", (1.0,), {"nargout": 4097}, ValueError, "4096"),
    ("plus", (1.0,) * 4097, {}, ValueError, "4096"),
])
def test_failing_calls(session, function, args, kwargs, raised, text):
    with pytest.raises(raised, match=text):
        session.call(function, *args, **kwargs)
    assert session.call("plus", 1.0, 2.0) == 3.0


def test_call_error_carries_the_identifier(session):
    with pytest.raises(tellurix.EngineError) as raised:
        session.call("error", "my:id", "bad", nargout=0)
    assert raised.value.identifier == "my:id"


def test_a_killed_engine_raises_engine_gone(capsys):
    s = tellurix.Session()
    pid = int(s.call("getpid"))
    os.kill(pid, signal.SIGKILL)
    with pytest.raises(tellurix.EngineGone):
        s.eval("1;")
    assert not s.alive
    with pytest.raises(tellurix.EngineGone):
        s.get("x")
    s.close()


def test_exit_in_a_statement_ends_the_engine():
    with tellurix.Session() as s:
        s.eval("exit")
        with pytest.raises(tellurix.EngineGone):
            s.put("x", 1.0)


def test_python_code_that_closes_the_session_mid_call_does_no_harm(monkeypatch):
    s = tellurix.Session()

    class Closing:
        def __array__(self, dtype=None):
            s.close()
            return np.ones(2)

    with pytest.raises(tellurix.EngineGone):
        s.put("x", Closing())  # converted first; the closed session is found after

    t = tellurix.Session()

    class ClosingStream:
        def write(self, text):
            t.close()

    monkeypatch.setattr("sys.stdout", ClosingStream())
    t.eval("disp(1)")
    assert not t.alive
