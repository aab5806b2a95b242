"""Shared fixtures: real engine sessions and a look at the processes they run."""
import contextlib
import os
import select
import signal
import subprocess
import tempfile
import threading
import time

import pytest

import tellurix

# Tests that measure memory growth: under AddressSanitizer freed memory is held on purpose.
measures_memory = pytest.mark.skipif(bool(os.environ.get("TELLURIX_SANITIZED")),
                                     reason="the sanitizer holds freed memory on purpose")
# AddressSanitizer maps terabytes of shadow memory at start: no address-space limit leaves room.
limits_address_space = pytest.mark.skipif(bool(os.environ.get("TELLURIX_SANITIZED")),
                                          reason="the sanitizer's shadow memory needs "
                                                 "an unlimited address space")


TRANSPORTS = ("shared", "pipe")


@contextlib.contextmanager
def on_transport(transport):
    """Sessions opened inside start on the given transport, chosen as a user chooses it:
    TELLURIX_TRANSPORT at open. Every test that picks a transport does it this way; the value
    test files run once more with the pipe set the same way for their whole run (CMake)."""
    before = os.environ.get("TELLURIX_TRANSPORT")
    os.environ["TELLURIX_TRANSPORT"] = transport
    try:
        yield
    finally:
        if before is None:
            del os.environ["TELLURIX_TRANSPORT"]
        else:
            os.environ["TELLURIX_TRANSPORT"] = before


def fake_engine(behaviour):
    """The start command of a server that breaks the protocol as behaviour says (the engine's
    tests build it; engine/tests/FakeEngineServer.cpp lists what it can do)."""
    return f"{os.environ['TELLURIX_FAKE_ENGINE']} '{behaviour}'"


@pytest.fixture(scope="module")
def engine():
    """One engine session shared by the tests of a file."""
    handle = tellurix.open()
    yield handle
    try:
        tellurix.close(handle)
    except RuntimeError:
        pass  # a test closed it already


@pytest.fixture
def fresh_engine():
    """A session of its own, for tests that end or break it."""
    handle = tellurix.open()
    yield handle
    try:
        tellurix.close(handle)
    except RuntimeError:
        pass


def child_pids(pid):
    """Direct children of pid, as the kernel lists them."""
    children = []
    task_dir = f"/proc/{pid}/task"
    # A task that ends while it is read gives ENOENT or ESRCH: it has no children then.
    try:
        tasks = os.listdir(task_dir)
    except (FileNotFoundError, ProcessLookupError):
        return children
    for task in tasks:
        try:
            with open(f"{task_dir}/{task}/children") as listing:
                children += [int(p) for p in listing.read().split()]
        except (FileNotFoundError, ProcessLookupError):
            pass
    return children


def descendant_pids(pid=None):
    """Every process below pid (default: this one), children first."""
    found = []
    pending = [os.getpid() if pid is None else pid]
    while pending:
        for child in child_pids(pending.pop()):
            found.append(child)
            pending.append(child)
    return found


def process_running(pid):
    """True while pid exists and is not a zombie waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return False
    return state not in ("Z", "X")


def process_name(pid):
    """The process's name as ps shows it, or "" once it has ended."""
    try:
        with open(f"/proc/{pid}/comm") as name:
            return name.read().strip()
    except (FileNotFoundError, ProcessLookupError):
        return ""


def group_members(group):
    """The processes in process group `group`."""
    members = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.getpgid(int(entry)) == group:
                members.append(int(entry))
        except ProcessLookupError:
            pass
    return members


def wait_for_group_members(group, name, seconds=10.0):
    """The processes called `name` in process group `group`, once there is one; [] if none
    started within `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = [p for p in group_members(group) if process_name(p) == name]
        if found:
            return found
        time.sleep(0.05)
    return []


def wait_until_removed(path, seconds=10.0):
    """True once path is gone, waiting up to `seconds` for it."""
    deadline = time.monotonic() + seconds
    while os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    return not os.path.exists(path)


def wait_until_gone(pids, seconds=10.0):
    """The pids still running after waiting up to `seconds` for all of them to end."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        running = [p for p in pids if process_running(p)]
        if not running:
            return []
        time.sleep(0.05)
    return running


def status_kib(pid, field):
    """A size field of /proc/PID/status (VmRSS, VmSize, ...) in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def resident_kib(pid):
    """VmRSS of pid in KiB."""
    return status_kib(pid, "VmRSS")


def open_with_pids(*start):
    """Opens a session; returns its handle and the processes it started."""
    before = set(descendant_pids())
    handle = tellurix.open(*start)
    return handle, [p for p in descendant_pids() if p not in before and process_running(p)]


def stop_server(handle, resume_after=None):
    """Stops the engine server of a module handle (a Session's .handle works too) with
    SIGSTOP, and lets it go on after resume_after seconds if given and it still exists.
    Returns its pid."""
    tellurix.eval(handle, "server = getpid();")
    server = int(tellurix.get(handle, "server")[0])
    os.kill(server, signal.SIGSTOP)
    if resume_after is not None:
        def go_on():
            try:
                os.kill(server, signal.SIGCONT)
            except ProcessLookupError:
                pass
        threading.Timer(resume_after, go_on).start()
    return server


@pytest.fixture(scope="module")
def desktop_display():
    """The environment of a program on a display of 96 pixels per inch, the resolution engine
    sessions describe to their figures. An Xvfb server of the test file's own, gone after it.
    Xvfb rounds the screen's size to whole millimetres and Octave averages the two directions'
    resolutions, so both sides are a whole number of millimetres at 96 (1920 x 1440)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1440x24", "-dpi", "96",
         "+extension", "GLX", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    try:
        ready, _, _ = select.select([read_end], [], [], 30)
        assert ready, "Xvfb did not start"
        number = os.read(read_end, 64).decode().strip()
        assert number.isdigit(), "Xvfb did not start"
        with tempfile.TemporaryDirectory() as runtime:
            os.chmod(runtime, 0o700)
            yield dict(os.environ, DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime,
                       QT_QPA_PLATFORM="xcb")
    finally:
        os.close(read_end)
        server.terminate()
        server.wait()
