"""Engine calls release the interpreter lock: other threads run meanwhile, calls on one
session from several threads are serialised (each gets its own reply), and a call on a
session made from Python code that a call on that same session runs (a stream showing its
output) is refused rather than left waiting on itself."""
import sys
import threading
import time

import numpy as np
import pytest

import tellurix
from conftest import stop_server


def test_threads_sharing_a_session_get_their_own_results(engine):
    calls_each = 500  # 1,000 calls per thread across put, eval and get
    failures = []

    def worker(name):
        try:
            for i in range(calls_each // 3 + 1):
                tellurix.put(engine, name, np.array([[i, -i]], dtype=float))
                tellurix.eval(engine, f"{name} = {name} * 2;")
                got = tellurix.get(engine, name)
                if got.tolist() != [2.0 * i, -2.0 * i]:
                    failures.append((name, i, got.tolist()))
        except Exception as error:  # reported below, with the thread's name
            failures.append((name, repr(error)))

    threads = [threading.Thread(target=worker, args=(n,)) for n in ("left", "right")]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


def test_threads_sharing_a_session_object_get_their_own_results():
    failures = []

    def worker(session, name):
        try:
            for i in range(250):  # 1,000 calls per thread across the mapping forms
                session[name] = np.array([[i, -i]], dtype=float)
                session.eval(f"{name} = {name} * 2;")
                got = session[name]
                if got.tolist() != [[2.0 * i, -2.0 * i]] or name not in session:
                    failures.append((name, i, got.tolist()))
        except Exception as error:  # reported below, with the thread's name
            failures.append((name, repr(error)))

    with tellurix.Session() as session:
        threads = [threading.Thread(target=worker, args=(session, n)) for n in ("left", "right")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert failures == []


def stopped_for_a_second(session, call):
    """Makes call on session while its server is stopped for a second."""
    stop_server(session.handle, resume_after=1.0)
    call(session)


# Engine calls that keep waiting for about a second.
SECOND_LONG_CALLS = {
    "module eval": lambda s: tellurix.eval(s.handle, "pause(1)"),
    "Session.eval": lambda s: s.eval("pause(1)"),
    "Session.call": lambda s: s.call("pause", 1.0, nargout=0),
    "Session item on a stopped server": lambda s: stopped_for_a_second(s, lambda s: s["server"]),
    "Session.put on a stopped server": lambda s: stopped_for_a_second(s, lambda s: s.put("x", 1.0)),
}


@pytest.mark.parametrize("how", sorted(SECOND_LONG_CALLS))
def test_python_threads_run_while_an_engine_call_waits(how):
    stamps = []
    stop = threading.Event()

    def spin():
        while not stop.is_set():
            stamps.append(time.monotonic())

    with tellurix.Session() as session:
        spinner = threading.Thread(target=spin)
        spinner.start()
        try:
            started = time.monotonic()
            SECOND_LONG_CALLS[how](session)
            ended = time.monotonic()
        finally:
            stop.set()
            spinner.join()
    during = [t for t in stamps if started + 0.3 < t < ended - 0.1]
    # Holding the interpreter lock through the call would leave this empty.
    assert len(during) > 1000


class Reentering:
    """A stream whose write calls on a session while a statement's output is shown."""

    def __init__(self, handle):
        self.handle = handle
        self.seen = []

    def write(self, text):
        try:
            tellurix.eval(self.handle, "1;")
            self.seen.append("worked")
        except RuntimeError as error:
            self.seen.append(str(error))
        return len(text)

    def flush(self):
        pass


@pytest.mark.parametrize("target,expected", [
    ("same session", "The MATLAB engine session is busy in this thread"),
    ("other session", "worked"),
])
def test_call_from_a_stream_while_a_statement_runs(engine, monkeypatch, target, expected):
    other = tellurix.open() if target == "other session" else None
    try:
        stream = Reentering(engine if other is None else other)
        monkeypatch.setattr(sys, "stdout", stream)
        tellurix.eval(engine, "disp(5)")  # returns instead of waiting on itself for ever
        monkeypatch.undo()
        assert stream.seen == [expected]
    finally:
        if other is not None:
            tellurix.close(other)
