"""Engines that break the protocol, from a fake server or from a statement writing to its
own channel: each gives a clean RuntimeError or a working session, never a crash, a hang or
memory beyond what was actually sent, in the Python process."""
import json
import os
import subprocess
import sys
import time

import pytest

import tellurix
from conftest import fake_engine as fake

EVAL_FAILED = "Unable to evaluate string in MATLAB workspace\n"
GET_FAILED = "Unable to get matrix from MATLAB workspace\n"
UNSUPPORTED = "Only floating-point and character arrays are currently supported\n"
# Python, NumPy and the module take about 40 MiB; a forged length must add next to nothing.
MAX_RSS_KIB = 160 * 1024

# In a child process, so that a crash shows as its exit status and its peak memory is its own.
CHILD = r"""
import json, resource, sys, tellurix
handle = tellurix.open(sys.argv[1])
outcome = {}
for step, call in (("first", sys.argv[2]), ("then", "eval")):
    try:
        if call == "eval":
            tellurix.eval(handle, "x = 1;")
        else:
            tellurix.get(handle, "x")
        outcome[step] = "ok"
    except RuntimeError as error:
        outcome[step] = str(error)
outcome["maxrss_kib"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
tellurix.close(handle)
print(json.dumps(outcome))
"""


def run_child(start, call):
    result = subprocess.run([sys.executable, "-c", CHILD, start, call], capture_output=True,
                            text=True, timeout=120, env=dict(os.environ))
    assert result.returncode == 0, (result.returncode, result.stderr)
    return json.loads(result.stdout.strip().splitlines()[-1])


# behaviour, the call it breaks, what that call raises, what a later eval gives
CASES = [
    ("forged output length", "eval", EVAL_FAILED, EVAL_FAILED),
    ("forged six GiB output", "eval", EVAL_FAILED, EVAL_FAILED),
    ("forged error length", "eval", EVAL_FAILED, EVAL_FAILED),
    ("garbage reply", "eval", EVAL_FAILED, EVAL_FAILED),
    ("wrong reply type", "eval", EVAL_FAILED, EVAL_FAILED),
    ("class name of 300 characters", "get", UNSUPPORTED, "ok"),
    ("class name length past the frame", "get", GET_FAILED, EVAL_FAILED),
    ("element count that overflows", "get", GET_FAILED, EVAL_FAILED),
    ("data shorter than the shape", "get", GET_FAILED, EVAL_FAILED),
    ("dimension count of a million", "get", GET_FAILED, EVAL_FAILED),
]


@pytest.mark.parametrize("behaviour,call,first,then", CASES, ids=[c[0] for c in CASES])
def test_fake_server(behaviour, call, first, then):
    outcome = run_child(fake(behaviour), call)
    assert (outcome["first"], outcome["then"]) == (first, then)
    assert outcome["maxrss_kib"] < MAX_RSS_KIB


def test_fake_server_that_behaves_gives_a_working_session():
    # The control row: the fake server itself is sound where it is not told otherwise.
    outcome = run_child(fake("well"), "get")
    assert (outcome["first"], outcome["then"]) == ("ok", "ok")


def test_start_command_that_never_greets_gives_up_after_the_start_timeout():
    os.environ["TELLURIX_START_TIMEOUT"] = "1.5"
    try:
        started = time.monotonic()
        with pytest.raises(RuntimeError, match="Unable to start MATLAB engine"):
            tellurix.open(fake("never greets"))
        waited = time.monotonic() - started
    finally:
        del os.environ["TELLURIX_START_TIMEOUT"]
    assert 1.4 < waited < 10


def forged_header_statement(*words):
    """A statement that writes the given reply-header words to its own channel, then exits."""
    import struct
    data = b"".join(struct.pack(f"<{kind}", value) for kind, value in words)
    return ("fid = fopen(sprintf('/proc/%d/fd/4', getpid()), 'w'); "
            f"fwrite(fid, uint8([{' '.join(str(b) for b in data)}])); fclose(fid); exit(0)")


STATEMENT_FORGERIES = {
    "reply of 2^63 bytes with 2^62 of output": forged_header_statement(
        ("I", 0x54585245), ("I", 101), ("Q", 1 << 63), ("I", 0), ("I", 0), ("Q", 1 << 62)),
    "reply of another type": forged_header_statement(
        ("I", 0x54585245), ("I", 103), ("Q", 8), ("I", 0), ("I", 0)),
}


@pytest.mark.parametrize("forgery", sorted(STATEMENT_FORGERIES))
def test_statement_forging_a_reply_on_its_own_channel(fresh_engine, forgery):
    with pytest.raises(RuntimeError) as raised:
        tellurix.eval(fresh_engine, STATEMENT_FORGERIES[forgery])
    assert str(raised.value) == EVAL_FAILED
    with pytest.raises(RuntimeError, match="Unable to evaluate"):
        tellurix.eval(fresh_engine, "1;")


# A reply header longer than any reply can be, written by a statement that then goes on: the
# call fails at once, with a clear message where the caller gets one, and the session is gone.
FORGED_HUGE_REPLY = forged_header_statement(("I", 0x54585245), ("I", 101), ("Q", 1 << 63))[
    :-len(" exit(0)")]


def test_reply_longer_than_any_can_be_ends_the_call_at_once():
    with tellurix.Session() as session:
        started = time.monotonic()
        with pytest.raises(tellurix.EngineGone, match="longer than any reply can be"):
            session.eval(FORGED_HUGE_REPLY)
        assert time.monotonic() - started < 10
        assert not session.alive
        with pytest.raises(tellurix.EngineGone):
            session.eval("1;")
    handle = tellurix.open()
    try:
        with pytest.raises(RuntimeError) as raised:
            tellurix.eval(handle, FORGED_HUGE_REPLY)
        assert str(raised.value) == EVAL_FAILED
        with pytest.raises(RuntimeError, match="Unable to evaluate"):
            tellurix.eval(handle, "1;")
    finally:
        tellurix.close(handle)
