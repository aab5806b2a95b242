"""Ctrl-C while a call waits on the engine: the statement is interrupted, the call raises
KeyboardInterrupt promptly and the session keeps its workspace; a second Ctrl-C gives up an
engine that does not answer the first; an interrupted put leaves the old value whole."""
import os
import signal
import threading
import time

import numpy as np
import pytest

import tellurix
from conftest import TRANSPORTS, descendant_pids, fake_engine, on_transport, process_running, stop_server


def sigint_after(*delays):
    """Sends this process SIGINT after each delay (seconds from now), from a timer thread."""
    timers = [threading.Timer(d, os.kill, (os.getpid(), signal.SIGINT)) for d in delays]
    for timer in timers:
        timer.start()
    return timers


@pytest.mark.parametrize("statement", ["pause(30)", "while true, end", "x = 0; while true, x = x + 1; end"])
def test_ctrl_c_interrupts_the_statement_and_keeps_the_session(engine, statement):
    tellurix.eval(engine, "kept = 17; before = 'text';")
    sigint_after(0.3)
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        tellurix.eval(engine, statement)
    assert time.monotonic() - started < 5
    assert tellurix.get(engine, "kept").tolist() == [17.0]
    assert tellurix.get(engine, "before") == "text"
    tellurix.eval(engine, "after = kept + 1;")
    assert tellurix.get(engine, "after").tolist() == [18.0]


# How an engine comes not to answer a first Ctrl-C, and what makes it so.
UNANSWERING = {
    "statement that ignores interrupts": (fake_engine("ignores interrupts"),
                                          lambda handle: None),
    "stopped server": ("", stop_server),
}


@pytest.mark.parametrize("case", sorted(UNANSWERING))
def test_second_ctrl_c_ends_an_engine_that_ignores_the_first(case):
    start, prepare = UNANSWERING[case]
    before = set(descendant_pids())
    handle = tellurix.open(start)
    try:
        prepare(handle)
        sigint_after(0.3, 0.8)
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            tellurix.eval(handle, "stuck()")
        assert 0.7 < time.monotonic() - started < 5
        with pytest.raises(RuntimeError, match="Unable to evaluate"):
            tellurix.eval(handle, "1;")
        assert [p for p in descendant_pids() if p not in before and process_running(p)] == []
    finally:
        tellurix.close(handle)


@pytest.mark.parametrize("transport", TRANSPORTS)
def test_ctrl_c_during_a_large_put_leaves_the_old_value_or_the_new_whole(transport):
    with on_transport(transport):
        handle = tellurix.open()
    try:
        old = np.arange(6.0).reshape(2, 3)
        new = np.ones((4000, 2000))
        tellurix.put(handle, "v", old)
        # A stopped server fills the pipe, so on the pipe the Ctrl-C surely lands while the
        # data goes out; the shared region takes the value whole at once.
        stop_server(handle, resume_after=0.8)
        sigint_after(0.3)
        with pytest.raises(KeyboardInterrupt):
            tellurix.put(handle, "v", new)
        left = tellurix.get(handle, "v")
        if transport == "pipe" or left.shape != new.shape:
            np.testing.assert_array_equal(left, old)
        else:
            np.testing.assert_array_equal(left, new)
        # The session goes on, and an uninterrupted put replaces the value.
        tellurix.put(handle, "v", new)
        assert tellurix.get(handle, "v").shape == (4000, 2000)
    finally:
        tellurix.close(handle)


def test_ctrl_c_gives_up_a_start_that_never_greets():
    before = set(descendant_pids())
    sigint_after(0.5)
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        tellurix.open(fake_engine("never greets"))
    assert time.monotonic() - started < 5  # not the 30 s start timeout
    assert [p for p in descendant_pids() if p not in before and process_running(p)] == []


# How a Session call is made to outlast its time limit.
TIMED_CALLS = {
    "eval of a pause": lambda s, t: s.eval("pause(30)", timeout=t),
    "eval of a busy loop": lambda s, t: s.eval("while true, end", timeout=t),
    "call of pause": lambda s, t: s.call("pause", 30.0, nargout=0, timeout=t),
}


@pytest.mark.parametrize("how", sorted(TIMED_CALLS))
def test_time_limit_interrupts_and_keeps_the_session(how):
    with tellurix.Session() as session:
        session["kept"] = 4.0
        started = time.monotonic()
        with pytest.raises(TimeoutError):
            TIMED_CALLS[how](session, 0.5)
        assert 0.4 < time.monotonic() - started < 5
        assert session["kept"] == 4.0
        session.eval("after = kept * 2;", timeout=10)
        assert session.call("plus", 1.0, 2.0, timeout=10) == 3.0
        assert session["after"] == 8.0


@pytest.mark.parametrize("timeout,error", [(0, ValueError), (-1.0, ValueError), ("soon", TypeError)])
def test_time_limit_must_be_seconds_above_zero(timeout, error):
    with tellurix.Session() as session:
        with pytest.raises(error):
            session.eval("1;", timeout=timeout)
        with pytest.raises(error):
            session.call("plus", 1.0, 2.0, timeout=timeout)


def test_ctrl_c_interrupts_a_session_call_and_keeps_it():
    with tellurix.Session() as session:
        session["kept"] = 9.0
        sigint_after(0.3)
        with pytest.raises(KeyboardInterrupt):
            session.call("pause", 30.0, nargout=0)
        assert session["kept"] == 9.0


LARGE = np.ones((4000, 2000))

# Session calls that wait on a stopped server until Ctrl-C breaks them.
SESSION_WAITS = {
    "get": lambda s: s.get("kept"),
    "item": lambda s: s["kept"],
    "put of a large value": lambda s: s.put("kept", LARGE),
    "item assignment": lambda s: s.__setitem__("kept", LARGE),
    "in": lambda s: "kept" in s,
    "del": lambda s: s.__delitem__("kept"),
}


@pytest.mark.parametrize("how", sorted(SESSION_WAITS))
def test_second_ctrl_c_gives_up_a_session_call_on_a_stopped_server(how):
    with tellurix.Session() as session:
        session["kept"] = 3.0
        stop_server(session.handle, resume_after=4.0)  # goes on in case nothing gives up
        # A put copies its value into the region before it waits, and Ctrl-Cs pressed during
        # the copy count as one; the second comes late enough that a slow copy is over.
        sigint_after(0.3, 1.5)
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            SESSION_WAITS[how](session)
        assert time.monotonic() - started < 3
        assert not session.alive
        with pytest.raises(tellurix.EngineGone):
            session.eval("1;")


@pytest.mark.parametrize("how", ["put of a large value", "item assignment"])
def test_ctrl_c_during_a_session_put_leaves_the_old_value_or_the_new_whole(how):
    with tellurix.Session() as session:
        session["kept"] = 3.0
        stop_server(session.handle, resume_after=0.8)
        sigint_after(0.3)
        with pytest.raises(KeyboardInterrupt):
            SESSION_WAITS[how](session)
        kept = session["kept"]
        if np.shape(kept) == LARGE.shape:  # it had gone out whole before the Ctrl-C
            np.testing.assert_array_equal(kept, LARGE)
        else:
            assert kept == 3.0


def test_ctrl_c_gives_up_a_session_start_that_never_greets():
    sigint_after(0.5)
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        tellurix.Session(fake_engine("never greets"))
    assert time.monotonic() - started < 5


# A first Ctrl-C the engine leaves unanswered is told once, and the session a second one
# abandons says so in every later call.
UNANSWERED_CALLS = {
    "eval": lambda session: tellurix.eval(session.handle, "x = 1;"),
    "Session.eval": lambda session: session.eval("x = 1;"),
    "Session.get": lambda session: session["kept"],
}


@pytest.mark.parametrize("how", sorted(UNANSWERED_CALLS))
def test_an_unanswered_ctrl_c_says_that_a_second_abandons_the_session(how, capfd):
    with tellurix.Session() as session:
        session["kept"] = 1.0
        stop_server(session.handle, resume_after=8.0)  # goes on in case nothing gives up
        sigint_after(0.3, 2.5)
        with pytest.raises(KeyboardInterrupt):
            UNANSWERED_CALLS[how](session)
        told = capfd.readouterr().err
        assert told.count("a second Ctrl-C abandons the session") == 1, told
        with pytest.raises(tellurix.EngineGone, match="abandoned after an interrupt"):
            session.eval("1;")


def test_an_answered_ctrl_c_is_not_told(engine, capfd):
    sigint_after(0.3)
    with pytest.raises(KeyboardInterrupt):
        tellurix.eval(engine, "pause(30)")
    assert "Ctrl-C" not in capfd.readouterr().err
