"""Put/get cycles and large outputs leave neither process bigger."""
import io
import sys

import numpy as np
import pytest

import tellurix
from conftest import measures_memory, open_with_pids, resident_kib, status_kib

CYCLES = 1000
PAYLOADS = {
    "real 200x200": np.random.default_rng(1).standard_normal((200, 200)),
    "complex 120x130": np.random.default_rng(2).standard_normal((120, 130)) * (1 + 1j),
    "text 200k": "t\u00e9xt" * 40000,
    "list 10000": [float(i) for i in range(10000)],
}


def payload_kib(value):
    if isinstance(value, str):
        return len(value.encode()) // 1024
    return np.asarray(value).nbytes // 1024


@measures_memory
@pytest.mark.parametrize("kind", sorted(PAYLOADS))
def test_no_growth_over_many_cycles(kind):
    value = PAYLOADS[kind]
    handle, pids = open_with_pids()
    try:
        def cycles(count):
            for _ in range(count):
                tellurix.put(handle, "payload", value)
                tellurix.get(handle, "payload")

        cycles(50)  # let both allocators reach their working size
        before = [resident_kib(p) for p in ["self"] + pids]
        cycles(CYCLES)
        after = [resident_kib(p) for p in ["self"] + pids]
    finally:
        tellurix.close(handle)
    # Leaking one payload a cycle would add CYCLES payloads; allow a quarter of that.
    allowed = max(CYCLES * payload_kib(value) // 4, 4096)
    growth = [a - b for a, b in zip(after, before)]
    assert all(g < allowed for g in growth), (growth, allowed)


@measures_memory
def test_large_matrices_leave_no_address_space_behind(fresh_engine):
    # 1001x1001 doubles take a large block whose size is no multiple of the page.
    value = np.random.default_rng(3).standard_normal((1001, 1001))

    def cycles(count):
        for _ in range(count):
            tellurix.put(fresh_engine, "big", value)
            tellurix.get(fresh_engine, "big")

    cycles(10)
    before = status_kib("self", "VmSize")
    cycles(200)
    growth = status_kib("self", "VmSize") - before
    # A leaked tail of a huge page per block would add hundreds of MiB here.
    assert growth < 32 * 1024, growth


@measures_memory
def test_output_of_a_large_statement_is_given_back(fresh_engine):
    shown = sys.stdout
    try:
        sys.stdout = io.StringIO()
        tellurix.eval(fresh_engine, "1;")
        before = resident_kib("self")
        tellurix.eval(fresh_engine, "disp(repmat('a', 1, 100e6))")
        sys.stdout = io.StringIO()  # drops what Python kept of it
        tellurix.eval(fresh_engine, "1;")
        growth = resident_kib("self") - before
    finally:
        sys.stdout = shown
    assert growth < 16 * 1024, growth


class Discard:
    """A stream that keeps nothing of what it is given."""

    def write(self, text):
        return len(text)

    def flush(self):
        pass


# The output a call printed is handed on as it comes; once the call has returned, nothing of
# it may stay held, not even until the session's next call.
OUTPUT_CALLS = {
    "eval": lambda handle, statement: tellurix.eval(handle, statement),
    "Session.eval": lambda handle, statement: SESSIONS[handle].eval(statement),
    "Session.call": lambda handle, statement: SESSIONS[handle].call("eval", statement, nargout=0),
}
SESSIONS = {}


@measures_memory
@pytest.mark.parametrize("how", sorted(OUTPUT_CALLS))
def test_output_of_a_large_call_is_given_back_when_it_returns(how):
    with tellurix.Session() as session:
        SESSIONS[session.handle] = session
        shown = sys.stdout
        try:
            sys.stdout = Discard()
            OUTPUT_CALLS[how](session.handle, "1;")
            before = resident_kib("self")
            # 200 MB, in lines of a megabyte.
            OUTPUT_CALLS[how](session.handle, "x = repmat('a', 1, 1e6); for k = 1:200, disp(x); end")
            growth = resident_kib("self") - before
        finally:
            sys.stdout = shown
            del SESSIONS[session.handle]
    assert growth < 32 * 1024, growth
