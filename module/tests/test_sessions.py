"""open, eval and close against real engines, with every error text and its line feed."""
import contextlib
import io
import os
import signal

import pytest

import tellurix
from conftest import open_with_pids

START_FAILED = "Unable to start MATLAB engine\n"
EVAL_FAILED = "Unable to evaluate string in MATLAB workspace\n"
INVALID = "Invalid MATLAB engine handle"


def test_open_eval_get_close(fresh_engine):
    assert tellurix.eval(fresh_engine, "x = 6 * 7;") is None
    assert tellurix.get(fresh_engine, "x").tolist() == [42.0]
    assert tellurix.close(fresh_engine) is None


@pytest.mark.parametrize("start", [None, ""])
def test_default_start_strings_start_the_bundled_engine(start):
    handle = tellurix.open() if start is None else tellurix.open(start)
    try:
        assert isinstance(handle, int) and 1 <= handle < 10000
        tellurix.eval(handle, "v = version();")
        assert tellurix.get(handle, "v").split(".")[0].isdigit()
    finally:
        tellurix.close(handle)


@pytest.mark.parametrize("start", [
    "/nonexistent/engine-server",      # command that cannot run
    "true",                            # runs, but never speaks the protocol
    "echo not an engine",              # says something that is not the protocol
    "sh -c 'exit 3'",                  # fails at once
])
def test_start_string_that_cannot_start_an_engine(start):
    with pytest.raises(RuntimeError) as raised:
        tellurix.open(start)
    assert str(raised.value) == START_FAILED


def test_handles_are_small_and_never_reused():
    first = tellurix.open()
    tellurix.close(first)
    second = tellurix.open()
    try:
        assert 0 < first < second < 10000
        with pytest.raises(RuntimeError) as raised:
            tellurix.eval(first, "x = 1;")
        assert str(raised.value) == INVALID
        tellurix.eval(second, "x = 1;")
    finally:
        tellurix.close(second)


def test_close_twice(fresh_engine):
    tellurix.close(fresh_engine)
    with pytest.raises(RuntimeError) as raised:
        tellurix.close(fresh_engine)
    assert str(raised.value) == INVALID


CALLS = {
    "close": lambda h: tellurix.close(h),
    "eval": lambda h: tellurix.eval(h, "x = 1;"),
    "get": lambda h: tellurix.get(h, "x"),
    # Would fail as rank 3 if it got as far as converting: an invalid handle must stop it first.
    "put": lambda h: tellurix.put(h, "x", [[[1.0]]]),
}


@pytest.mark.parametrize("call", sorted(CALLS))
@pytest.mark.parametrize("handle", [0, -1, 2**31 - 1, 123456])
def test_invalid_handles(call, handle, engine):
    with pytest.raises(RuntimeError) as raised:
        CALLS[call](handle)
    assert str(raised.value) == INVALID
    tellurix.eval(engine, "alive = 1;")  # the open session is untouched


@pytest.mark.parametrize("call, args, error, text", [
    ("open", (1,), TypeError, "open() argument 1 must be str, not int"),
    ("open", ("", ""), TypeError, "open() takes at most 1 argument (2 given)"),
    ("close", (), TypeError, "close() takes exactly 1 argument (0 given)"),
    ("close", ("1",), TypeError, "'str' object cannot be interpreted as an integer"),
    ("close", (2**40,), OverflowError, "signed integer is greater than maximum"),
    ("eval", (1,), TypeError, "eval() takes exactly 2 arguments (1 given)"),
    ("eval", (1, 2), TypeError, "eval() argument 2 must be str, not int"),
    ("eval", (1, "x\0"), ValueError, "embedded null character"),
    ("get", (1, None), TypeError, "get() argument 2 must be str, not None"),
    ("put", (1, "x"), TypeError, "put() takes exactly 3 arguments (2 given)"),
    ("put", (1.5, "x", 1), TypeError, "'float' object cannot be interpreted as an integer"),
])
def test_argument_parser_errors_pass_through(call, args, error, text):
    with pytest.raises(error) as raised:
        getattr(tellurix, call)(*args)
    assert str(raised.value) == text


def test_two_sessions_keep_separate_workspaces():
    first, second = tellurix.open(), tellurix.open()
    try:
        tellurix.put(first, "x", [1.0])
        tellurix.put(second, "x", [2.0])
        tellurix.eval(first, "only_here = 5;")
        assert tellurix.get(first, "x").tolist() == [1.0]
        assert tellurix.get(second, "x").tolist() == [2.0]
        with pytest.raises(RuntimeError):
            tellurix.get(second, "only_here")
    finally:
        tellurix.close(first)
        tellurix.close(second)


@pytest.mark.parametrize("statement, printed", [
    ("disp(42)", "42\n"),
    ("x = 3", "x = 3\n"),
    ("printf('a\\nb')", "a\nb"),
    ("x = 3;", ""),
    ("printf('%s', repmat('z', 1, 100000))", "z" * 100000),
    ("printf('caf\\303\\251')", "caf\u00e9"),
])
def test_output_goes_to_sys_stdout(engine, statement, printed):
    captured = io.StringIO()
    with contextlib.redirect_stdout(captured):
        assert tellurix.eval(engine, statement) is None
    assert captured.getvalue() == printed


def test_failing_statement_returns_none_and_reports_on_sys_stderr(engine, capsys):
    assert tellurix.eval(engine, "disp(1); error('boom %d', 7)") is None
    out, err = capsys.readouterr()
    assert (out, err) == ("1\n", "error: boom 7\n")
    tellurix.eval(engine, "x = 1;")
    assert capsys.readouterr() == ("", "")


@pytest.mark.parametrize("statement", ["x = ", "undefined_function_xyz(1)", "[1 2", "keyboard",
                                       "input('?')"])
def test_rejected_statements_leave_the_engine_working(engine, capsys, statement):
    assert tellurix.eval(engine, statement) is None
    err = capsys.readouterr().err
    assert err.startswith("error: ") and err.endswith("\n") and len(err) > 8
    tellurix.eval(engine, "after = 11;")
    assert tellurix.get(engine, "after").tolist() == [11.0]


DEAD_CALLS = [
    ("eval", lambda h: tellurix.eval(h, "x = 1;"), EVAL_FAILED),
    ("get", lambda h: tellurix.get(h, "x"), "Unable to get matrix from MATLAB workspace\n"),
    ("put", lambda h: tellurix.put(h, "x", [1.0]), "Unable to put matrix into MATLAB workspace\n"),
]


@pytest.mark.parametrize("name, call, text", DEAD_CALLS, ids=[c[0] for c in DEAD_CALLS])
@pytest.mark.parametrize("death", ["exit", "kill"])
def test_dead_engine_fails_cleanly(name, call, text, death):
    handle, pids = open_with_pids()
    tellurix.eval(handle, "x = 1;")
    if death == "exit":
        assert tellurix.eval(handle, "exit") is None  # the engine ran it, then ended
    else:
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
    for _ in range(2):  # fails every time, at once, never hangs
        with pytest.raises(RuntimeError) as raised:
            call(handle)
        assert str(raised.value) == text
    try:
        tellurix.close(handle)
    except RuntimeError as error:
        assert str(error) == "Unable to close session\n"
    with pytest.raises(RuntimeError) as raised:
        tellurix.close(handle)
    assert str(raised.value) == INVALID
