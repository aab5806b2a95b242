"""A session's server is the caller's process as it is at the open: its credentials, limits,
nice value, affinity, OOM score and no_new_privs, for a cold start and for a spare forked
from a template made earlier alike. Each row changes one thing in a process after its
template got ready, then opens a session and compares the server with the process; the
programs the server starts get default signal dispositions and an unblocked mask."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

from conftest import limits_address_space

HERE = os.path.dirname(__file__)

# In a child process: the change is made to the child itself (the process that opens).
CHILD = textwrap.dedent(r"""
    import ctypes, json, os, resource, signal, sys
    import tellurix
    from test_spare_engines import wait_for_spare
    from test_session_process import CHANGES, caller_probes, server_probes
    way, change = sys.argv[1], sys.argv[2]
    os.environ.pop("XDG_RUNTIME_DIR", None)  # the server then makes its own
    if way == "warm":
        tellurix.set_idle_engines(1)
        tellurix.warm_up()
        wait_for_spare()
    exec(CHANGES[change])
    session = tellurix.Session()
    try:
        server = server_probes(session)
    finally:
        session.close()
    print(json.dumps({"server": server, "caller": caller_probes()}))
""")

LIBC = "ctypes.CDLL(None, use_errno=True)"
PR_SET_NO_NEW_PRIVS, PR_CAPBSET_DROP, CAP_SYS_ADMIN = 38, 24, 21
NOBODY = 65534

# change: the Python statement making it
CHANGES = {
    "nothing": "",
    "privileges dropped": f"os.setgroups([]); os.setgid({NOBODY}); os.setuid({NOBODY})",
    "groups changed": "os.setgroups([4, 24])",
    "capability bounding set dropped": f"{LIBC}.prctl({PR_CAPBSET_DROP}, {CAP_SYS_ADMIN}, 0, 0, 0)",
    "open files limited": "resource.setrlimit(resource.RLIMIT_NOFILE, (256, 256))",
    "processor time limited": "resource.setrlimit(resource.RLIMIT_CPU, (600, 600))",
    "address space limited": "resource.setrlimit(resource.RLIMIT_AS, (64 << 30, 64 << 30))",
    "core dumps off": "resource.setrlimit(resource.RLIMIT_CORE, (0, 0))",
    "nicer": "os.nice(7)",
    "one processor": "os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})",
    "OOM score adjusted": "open('/proc/self/oom_score_adj', 'w').write('321')",
    "no new privileges": f"{LIBC}.prctl({PR_SET_NO_NEW_PRIVS}, 1, 0, 0, 0)",
    # Octave catches SIGUSR1 and SIGHUP at its start, and so hides what the start left.
    "drawing settings set": "os.environ['QT_QPA_PLATFORM'] = 'xcb'; "
                            "os.environ['XDG_RUNTIME_DIR'] = ''",
    "signals ignored and blocked": "signal.signal(signal.SIGTSTP, signal.SIG_IGN); "
                                   "signal.signal(signal.SIGPROF, signal.SIG_IGN); "
                                   "signal.signal(signal.SIGUSR1, signal.SIG_IGN); "
                                   "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR2})",
}

STATUS_KEYS = ("Uid", "Gid", "Groups", "CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb",
               "NoNewPrivs", "Cpus_allowed_list")
# Signals 32 and 33, which glibc keeps for itself (cancellation, set*id across threads).
GLIBC_INTERNAL_SIGNALS = (1 << 31) | (1 << 32)


def status_fields(text, keys):
    fields = dict(line.split(":", 1) for line in text.splitlines() if ":" in line)
    return {key: fields.get(key, "").strip() for key in keys}


def nice_of(stat_text):
    return stat_text.rsplit(")", 1)[1].split()[16]


def probes(status, limits, stat, oom):
    found = status_fields(status, STATUS_KEYS)
    found.update(limits=limits, nice=nice_of(stat), oom_score_adj=oom.strip())
    return found


def caller_probes():
    """What a program this process starts now has: a server started now must have the same
    (exec itself recomputes capabilities from the bounding set)."""
    def read(path):
        return subprocess.run(["cat", path], capture_output=True, text=True, check=True).stdout
    return probes(read("/proc/self/status"), read("/proc/self/limits"), read("/proc/self/stat"),
                  read("/proc/self/oom_score_adj"))


def started_signals(status_text):
    """The signals a started program ignores or blocks, glibc's two internal ones left out:
    its posix_spawn (system()) ignores those in the child when the parent handles them."""
    fields = status_fields(status_text, ("SigBlk", "SigIgn"))
    return {key: int(value, 16) & ~GLIBC_INTERNAL_SIGNALS for key, value in fields.items()}


def server_probes(session):
    session.eval("status__ = fileread('/proc/self/status'); limits__ = fileread('/proc/self/limits');"
                 "stat__ = fileread('/proc/self/stat'); oom__ = fileread('/proc/self/oom_score_adj');"
                 "[~, started__] = system('grep -E \"^Sig(Blk|Ign)\" /proc/self/status');"
                 "uid__ = getuid(); parent__ = getppid(); platform__ = getenv('QT_QPA_PLATFORM');"
                 "runtime__ = getenv('XDG_RUNTIME_DIR'); scratch__ = tempdir;")
    found = probes(*(session[name] for name in ("status__", "limits__", "stat__", "oom__")))
    found["started program"] = started_signals(session["started__"])
    found["getuid"] = int(session["uid__"])
    found["warm"] = int(session["parent__"]) != os.getpid()
    found["own settings"] = {
        "QT_QPA_PLATFORM": session["platform__"],
        "XDG_RUNTIME_DIR is the scratch directory":
            os.path.normpath(session["runtime__"] or "/") == os.path.normpath(session["scratch__"])}
    return found


def open_after(way, change):
    env = dict(os.environ, TELLURIX_IDLE_ENGINES="0",
               PYTHONPATH=os.pathsep.join([HERE, os.environ.get("PYTHONPATH", "")]))
    result = subprocess.run([sys.executable, "-c", CHILD, way, change], capture_output=True,
                            text=True, timeout=300, env=env, cwd="/")
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("way", ["cold", "warm"])
@pytest.mark.parametrize("change", [
    pytest.param(change, marks=limits_address_space) if change == "address space limited"
    else change for change in sorted(CHANGES)])
def test_the_server_has_the_callers_process_state_at_the_open(way, change):
    seen = open_after(way, change)
    server, caller = seen["server"], seen["caller"]
    assert {key: server[key] for key in caller} == caller
    assert server["getuid"] == int(caller["Uid"].split()[0])
    assert server["started program"] == {"SigBlk": 0, "SigIgn": 0}
    # How it draws and where it writes are the server's own, whatever the caller set.
    assert server["own settings"] == {"QT_QPA_PLATFORM": "offscreen",
                                      "XDG_RUNTIME_DIR is the scratch directory": True}
    # Nothing changed: the spare made before is still the one to take.
    if change == "nothing":
        assert server["warm"] == (way == "warm")


@pytest.mark.parametrize("way", ["cold", "warm"])
def test_a_pipeline_whose_reader_ends_early_returns(way):
    # The writer learns of the reader's end by SIGPIPE alone, as from a shell.
    import tellurix
    from test_spare_engines import wait_for_spare
    if way == "warm":
        tellurix.set_idle_engines(1)
        tellurix.warm_up()
        wait_for_spare()
    try:
        with tellurix.Session() as session:
            session.eval("[status__, out__] = system('while true; do echo y; done | head -n 2');",
                         timeout=20)
            assert (session["status__"], session["out__"]) == (0, "y\ny\n")
    finally:
        tellurix.set_idle_engines(0)
