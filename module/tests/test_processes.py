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
