"""No engine process outlives its session or the Python process that started it."""
import os
import subprocess
import sys

import pytest

import tellurix
from conftest import open_with_pids, process_running, wait_until_gone


def test_close_ends_and_reaps_the_engine():
    handle, pids = open_with_pids()
    assert pids, "open started no process"
    tellurix.close(handle)
    # Reaped by close itself: not even a zombie is left.
    assert [p for p in pids if os.path.exists(f"/proc/{p}")] == []


ENDINGS = {
    "returns": "",
    "exits at once": "os._exit(0)",
    "is killed": "os.kill(os.getpid(), signal.SIGKILL)",
}


@pytest.mark.parametrize("ending", sorted(ENDINGS))
def test_engine_ends_with_the_python_process(ending):
    script = (
        "import os, signal, sys, tellurix\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "from conftest import descendant_pids\n"
        "handle = tellurix.open()\n"
        "tellurix.eval(handle, 'x = 1;')\n"
        "print(*descendant_pids(), flush=True)\n"
        + ENDINGS[ending] + "\n")
    result = subprocess.run([sys.executable, "-c", script, os.path.dirname(__file__)],
                            capture_output=True, text=True, timeout=60)
    pids = [int(p) for p in result.stdout.split()]
    assert pids, result.stderr
    assert wait_until_gone(pids) == []


# A session opened on the main thread is also tied to it by the kernel; one opened on another
# thread relies on the server watching its input during the statement.
OPENERS = {
    "main thread": "handle = tellurix.open()\n",
    "worker thread": (
        "import threading\n"
        "box = []\n"
        "worker = threading.Thread(target=lambda: box.append(tellurix.open()))\n"
        "worker.start(); worker.join()\n"
        "handle = box[0]\n"),
}


@pytest.mark.parametrize("opener", sorted(OPENERS))
def test_engine_busy_in_a_statement_ends_when_the_python_process_is_killed(opener):
    script = (
        "import os, sys, tellurix\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "from conftest import descendant_pids\n"
        + OPENERS[opener] +
        "print(*descendant_pids(), flush=True)\n"
        "tellurix.eval(handle, 'disp(\"running\"); while true, end')\n")
    # Unbuffered, so what the statement prints reaches us as it prints it.
    child = subprocess.Popen([sys.executable, "-u", "-c", script, os.path.dirname(__file__)],
                             stdout=subprocess.PIPE, text=True)
    try:
        pids = [int(p) for p in child.stdout.readline().split()]
        assert pids
        assert child.stdout.readline() == "running\n"  # inside the endless statement
    finally:
        child.kill()
        child.wait()
    assert wait_until_gone(pids, seconds=1.0) == []


@pytest.mark.parametrize("signal_name", ["SIGTERM", "SIGHUP"])
def test_idle_engine_ends_on_termination_signals(signal_name):
    import signal
    handle, pids = open_with_pids()
    try:
        tellurix.eval(handle, "x = 1;")
        for pid in pids:
            os.kill(pid, getattr(signal, signal_name))
        assert wait_until_gone(pids, seconds=5.0) == []
        with pytest.raises(RuntimeError, match="Unable to evaluate"):
            tellurix.eval(handle, "x")
    finally:
        tellurix.close(handle)


def in_forked_child(work):
    """Runs work() in a child made by os.fork; returns what it returned (a str) or raised."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            report = work()
        except BaseException as error:  # reported to the parent, never raised in the child
            report = f"raised {type(error).__name__}: {error}"
        os.write(write_end, report.encode())
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        report = reader.read()
    os.waitpid(pid, 0)
    return report


def test_forked_child_sees_the_parents_handles_as_invalid(engine):
    tellurix.eval(engine, "kept = 17;")

    def child():
        seen = []
        for call in (lambda: tellurix.eval(engine, "kept"), lambda: tellurix.get(engine, "kept"),
                     lambda: tellurix.close(engine)):
            try:
                call()
                seen.append("worked")
            except RuntimeError as error:
                seen.append(str(error))
        own = tellurix.open()  # a child opens sessions of its own normally
        tellurix.put(own, "mine", 3.0)
        seen.append(str(tellurix.get(own, "mine").tolist()))
        tellurix.close(own)
        return "|".join(seen)

    invalid = "Invalid MATLAB engine handle"
    assert in_forked_child(child) == "|".join([invalid] * 3 + ["[3.0]"])
    # The child closed the handle, opened and closed its own session and exited: none of it
    # touched the parent's engine.
    assert tellurix.get(engine, "kept").tolist() == [17.0]


def test_child_exiting_normally_leaves_the_parents_session_working():
    # A whole interpreter shutdown in the child, in a process of its own.
    script = (
        "import os, sys, tellurix\n"
        "handle = tellurix.open()\n"
        "tellurix.put(handle, 'kept', 5.0)\n"
        "pid = os.fork()\n"
        "if pid == 0:\n"
        "    sys.exit(0)\n"
        "os.waitpid(pid, 0)\n"
        "for i in range(20):\n"
        "    tellurix.put(handle, 'kept', float(i))\n"
        "    assert tellurix.get(handle, 'kept').tolist() == [float(i)]\n"
        "tellurix.close(handle)\n"
        "print('parent fine')\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=60)
    assert result.stdout.strip() == "parent fine", result.stderr
