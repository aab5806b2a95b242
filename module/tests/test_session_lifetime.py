"""A session in use stays alive until its call returns: Python code run during a call (a
replaced sys.stdout or sys.stderr, a value's own conversion) may close the handle, and the
close takes effect after the call, on the right session."""
import io
import sys

import numpy as np
import pytest

import tellurix
from conftest import open_with_pids, process_running

INVALID = "Invalid MATLAB engine handle"


class ClosingStream(io.StringIO):
    """A stream whose first write closes a session."""

    def __init__(self, handle):
        super().__init__()
        self.handle = handle

    def write(self, text):
        if self.handle is not None:
            handle, self.handle = self.handle, None
            tellurix.close(handle)
        return super().write(text)


@pytest.mark.parametrize("stream", ["stdout", "stderr"])
def test_stream_that_closes_the_session_during_eval(monkeypatch, stream):
    handle, pids = open_with_pids()
    sink = ClosingStream(handle)
    monkeypatch.setattr(sys, stream, sink)
    tellurix.eval(handle, "disp(1); error('e')")
    monkeypatch.undo()
    assert sink.handle is None, "the stream was never written"
    with pytest.raises(RuntimeError, match=INVALID):
        tellurix.eval(handle, "1;")
    assert not any(process_running(p) for p in pids)


class ClosesOnArray:
    """A value whose conversion closes the session and opens a new one in its place."""

    def __init__(self, handle):
        self.handle = handle
        self.opened = None

    def close_and_reopen(self):
        tellurix.close(self.handle)
        self.opened = tellurix.open()

    def __array__(self, dtype=None, copy=None):
        self.close_and_reopen()
        return np.arange(6.0).reshape(2, 3)


class ClosesOnFloat(ClosesOnArray):
    def __float__(self):
        self.close_and_reopen()
        return 2.5


@pytest.mark.parametrize("value_type", [ClosesOnArray, ClosesOnFloat])
def test_value_that_closes_the_session_during_put(value_type):
    handle, pids = open_with_pids()
    value = value_type(handle)
    try:
        tellurix.put(handle, "v", value)
        assert value.opened is not None, "the conversion never ran"
        # The value went to the session the call began with, which then ended; never to the
        # session opened meanwhile.
        tellurix.eval(value.opened, "found = exist('v');")
        assert tellurix.get(value.opened, "found").tolist() == [0.0]
        with pytest.raises(RuntimeError, match=INVALID):
            tellurix.get(handle, "v")
        assert not any(process_running(p) for p in pids)
    finally:
        if value.opened is not None:
            tellurix.close(value.opened)
