"""Warm opens: a local open() served by a spare engine that a template server forked before
anyone asked. A warm session must be a session like any other (its own workspace, region and
scratch directory, the same path, cwd and environment as a fresh server, Ctrl-C, time limits
and figures working), the spare engines must follow their setting, and they must die with
the process that owns them, however it ends."""
import os
import signal
import stat
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import tellurix
from conftest import (descendant_pids, fake_engine, measures_memory, process_name,
                      process_running, wait_for_group_members, wait_until_gone,
                      wait_until_removed)
from plot_pictures import rgb

IDLE_NAMES = ("engine-template", "engine-spare")
# A spare forked but not ready yet: Octave's threads and its directory still being made.
STARTING = "engine-starting"
HERE = os.path.dirname(__file__)


def parent_of(pid):
    with open(f"/proc/{pid}/stat") as status:
        return int(status.read().rsplit(")", 1)[1].split()[1])


def idle_engines(pid=None):
    """The template and spare processes below pid (default: this process), by name."""
    return {p: process_name(p) for p in descendant_pids(pid)
            if process_running(p) and process_name(p) in IDLE_NAMES + (STARTING,)}


def wait_for_spare(seconds=60.0):
    """Waits until a template and a ready spare run below this process; returns their pids."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = idle_engines()
        if sorted(found.values()) == sorted(IDLE_NAMES):
            return found
        time.sleep(0.02)
    raise AssertionError(f"no ready spare engine: {idle_engines()}")


def server_pid(session):
    session.eval("server_pid__ = getpid();")
    pid = int(session["server_pid__"])
    del session["server_pid__"]
    return pid


def assert_warm(session):
    """The session's server is a spare: the template's child, not ours."""
    parent = parent_of(server_pid(session))
    assert parent != os.getpid() and process_name(parent) == "engine-template"


@pytest.fixture
def spares():
    """Spare engines on (count 1) and started; all of them ended again afterwards."""
    tellurix.set_idle_engines(1)
    tellurix.warm_up()
    wait_for_spare()
    yield
    tellurix.set_idle_engines(0)
    assert wait_until_gone(list(idle_engines())) == []


@pytest.fixture(autouse=True)
def no_idle_engines_left():
    yield
    tellurix.set_idle_engines(0)


def warm_session():
    session = tellurix.Session()
    assert_warm(session)
    return session


# ---- a warm session is a session like any other ----

def test_warm_workspace_is_empty_after_the_previous_session_defined_variables_and_globals(spares):
    with warm_session() as first:
        first.eval("x = 1; global g; g = 5; function r = f(), r = 3; end")
        assert list(first.call("who")) == ["g", "x"] and first.call("exist", "f") == 103
    for _ in range(3):  # the spares forked after it too
        with warm_session() as later:
            assert len(later.call("who")) == 0
            assert len(later.call("who", "global")) == 0
            later.eval("global g; g_is_empty = isempty(g);")
            assert later["g_is_empty"]
            assert later.call("exist", "f") == 0
            assert later.call("exist", "__engine_warm_up__") == 0


def test_warm_session_has_the_path_cwd_and_environment_of_a_fresh_server(spares, monkeypatch):
    probes = {"path": "path()", "pwd": "pwd()", "home": "getenv('HOME')",
              "pager": "getenv('PAGER')", "display": "['<' getenv('DISPLAY') '>']",
              "bind": "['<' getenv('LD_BIND_NOW') '>']",
              "figure": "get(0, 'defaultfigurevisible')"}
    statement = "; ".join(f"{name}__ = {expression}" for name, expression in probes.items()) + ";"
    tellurix.set_idle_engines(0)
    with tellurix.Session() as cold:
        cold.eval(statement)
        expected = {name: cold[name + "__"] for name in probes}
    tellurix.set_idle_engines(1)
    tellurix.warm_up()
    wait_for_spare()
    with warm_session() as warm:
        warm.eval(statement)
        assert {name: warm[name + "__"] for name in probes} == expected


def test_a_loader_setting_of_the_users_reaches_warm_sessions(monkeypatch):
    # The template binds its symbols at start through the same variable; the user's own
    # value must be left as it was, in the template and in what statements run.
    monkeypatch.setenv("LD_BIND_NOW", "1")
    tellurix.set_idle_engines(1)
    tellurix.warm_up()
    wait_for_spare()
    with warm_session() as session:
        assert session.call("getenv", "LD_BIND_NOW") == "1"
        session.eval("[~, seen__] = system('printenv LD_BIND_NOW');")
        assert session["seen__"] == "1\n"


def test_a_changed_environment_or_directory_is_seen_by_the_next_session(spares, monkeypatch, tmp_path):
    # The template started before the change; the next open must not hand out its spares.
    monkeypatch.setenv("TELLURIX_TEST_MARK", "changed")
    with tellurix.Session() as session:
        assert session.call("getenv", "TELLURIX_TEST_MARK") == "changed"
    monkeypatch.chdir(tmp_path)
    with tellurix.Session() as session:
        assert os.path.realpath(session.call("pwd")) == os.path.realpath(str(tmp_path))
    wait_for_spare()  # a new template started in the new state serves the next one
    with warm_session() as session:
        assert session.call("getenv", "TELLURIX_TEST_MARK") == "changed"


# Files written into the working directory after the spare got ready: a new name, and names
# that shadow a function of Octave's (an m-file, a built-in).
@pytest.mark.parametrize("name", ["peaks", "hypot", "fresh_function_name"])
def test_a_warm_session_sees_the_working_directory_as_it_is_at_the_open(tmp_path, monkeypatch,
                                                                        name):
    monkeypatch.chdir(tmp_path)
    tellurix.set_idle_engines(1)
    tellurix.warm_up()
    wait_for_spare()
    (tmp_path / f"{name}.m").write_text(f"function r = {name}(varargin)\n  r = 42;\nend\n")
    with warm_session() as session:
        assert session.call(name) == 42


def test_two_warm_sessions_never_share_a_region_or_a_directory(spares):
    first, second = warm_session(), warm_session()
    try:
        directories = [s.call("tempdir") for s in (first, second)]
        assert directories[0] != directories[1]
        for directory in directories:
            mode = os.stat(directory).st_mode
            assert stat.S_ISDIR(mode) and stat.S_IMODE(mode) == 0o700
        regions = []
        for session in (first, second):
            fds = f"/proc/{server_pid(session)}/fd"
            regions.append({os.stat(f"{fds}/{fd}").st_ino for fd in os.listdir(fds)
                            if os.readlink(f"{fds}/{fd}").startswith("/memfd:")})
            assert len(regions[-1]) == 1
        assert regions[0] != regions[1]
        # Large values go through each session's own region and stay apart.
        big = [np.full((600, 600), float(k)) for k in (1, 2)]
        first["m"], second["m"] = big
        assert np.array_equal(first["m"], big[0]) and np.array_equal(second["m"], big[1])
        second.eval("random__ = rand(1, 4);")
        first.eval("random__ = rand(1, 4);")
        assert not np.array_equal(first["random__"], second["random__"])  # no shared seed
    finally:
        first.close()
        second.close()
    for directory in directories:
        assert wait_until_removed(directory)


def processes_named(name):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and process_name(entry) == name:
            found.append(int(entry))
    return found


def holders_of(directory):
    """The scratch removers holding directory open."""
    holders = []
    for pid in processes_named("scratch-remover"):
        try:
            targets = [os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")]
        except (FileNotFoundError, ProcessLookupError):
            continue
        if directory in targets:
            holders.append(pid)
    return holders


def test_a_killed_warm_session_leaves_no_directory_and_nothing_it_started(spares):
    with warm_session() as session:
        server = server_pid(session)
        directory = session.call("tempdir")
        session.eval("system('sleep 300 &');")
        sleepers = wait_for_group_members(server, "sleep")
        try:
            assert sleepers
            os.kill(server, signal.SIGKILL)
            assert wait_until_gone(sleepers, 10) == []
            assert wait_until_removed(directory)
        finally:
            for pid in sleepers:  # left over only when the test failed
                if process_running(pid):
                    os.kill(pid, signal.SIGKILL)
        with pytest.raises(tellurix.EngineGone):
            session.eval("x = 1;")


def test_the_spares_remover_outlives_the_template_until_its_last_session_ends(spares):
    session = warm_session()
    try:
        directory = os.path.normpath(session.call("tempdir"))
        remover = holders_of(directory)
        # One remover for the template's spares, nobody's child: not ours, not the server's.
        assert len(remover) == 1 and remover[0] not in descendant_pids()
        tellurix.set_idle_engines(0)
        assert wait_until_gone(list(idle_engines())) == []
        assert process_running(remover[0]) and os.path.isdir(directory)
        session.eval("x = 1;")  # the session goes on without its template
    finally:
        session.close()
    assert wait_until_gone(remover, 5) == []
    assert not os.path.exists(directory)


def test_ctrl_c_interrupts_a_warm_session_and_keeps_it(spares):
    with warm_session() as session:
        session["kept"] = 17.0
        threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            session.eval("while true, end")
        assert time.monotonic() - started < 5
        assert session["kept"] == 17.0
        session.eval("after = kept + 1;")
        assert session["after"] == 18.0


def test_time_limit_interrupts_a_warm_session_and_keeps_it(spares):
    with warm_session() as session:
        session["kept"] = 3.0
        with pytest.raises(TimeoutError):
            session.eval("pause(30)", timeout=0.5)
        assert session["kept"] == 3.0


def test_figures_are_drawn_in_a_warm_session(spares):
    with warm_session() as session:
        pictures = session.eval("figure('position', [0 0 320 200]); plot(1:10);", figures=True)
        assert len(pictures) == 1 and pictures[0].size == (320, 200)
        assert pictures[0].png.startswith(b"\x89PNG")
        session.eval("plot(1:3); print('-dpng', fullfile(tempdir, 'kept.png'));")
        assert os.path.getsize(os.path.join(session.call("tempdir"), "kept.png")) > 0


def maps_of(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return maps.read()


def test_opengl_starts_in_the_warm_session_at_its_first_figure_never_in_the_template(spares):
    template = next(p for p, name in wait_for_spare().items() if name == "engine-template")
    for _ in range(2):  # and again in a spare forked after one drew
        with warm_session() as session:
            server = server_pid(session)
            assert "libEGL_mesa" not in maps_of(server)
            pictures = session.eval("figure('position', [0 0 200 150]); "
                                    "fill([0 1 1 0], [0 0 1 1], 'k'); axis off;", figures=True)
            assert "libEGL_mesa" in maps_of(server)
            assert len(pictures) == 1 and pictures[0].size == (200, 150)
            pixels = rgb(pictures[0].png)
            # The black square fills the middle; the corners stay the figure's white.
            assert np.all(pixels[75, 100] < 60) and np.all(pixels[2, 2] > 200)
        assert "libEGL_mesa" not in maps_of(template)


def test_exit_and_kill_end_a_warm_session_alone(spares):
    with warm_session() as session:
        pid = server_pid(session)
        os.kill(pid, signal.SIGKILL)
        with pytest.raises(tellurix.EngineGone):
            session.eval("x = 1;")
    with warm_session() as session:  # the template goes on serving
        session.eval("exit")
        with pytest.raises(tellurix.EngineGone):
            session.eval("x = 1;")


@pytest.mark.parametrize("stopped", ["engine-template", "engine-spare"])
def test_a_stopped_template_or_spare_is_given_up_for_a_cold_start(spares, monkeypatch, stopped):
    # Far longer than giving up on a spare may take: the open must not wait for the start
    # timeout, which a cold start is allowed.
    monkeypatch.setenv("TELLURIX_START_TIMEOUT", "20")
    idle = wait_for_spare()
    os.kill(next(p for p, name in idle.items() if name == stopped), signal.SIGSTOP)
    try:
        started = time.monotonic()
        with tellurix.Session() as session:
            waited = time.monotonic() - started
            assert parent_of(server_pid(session)) == os.getpid()
            assert session.call("plus", 1, 2) == 3
        assert waited < 10
    finally:
        for pid in idle:
            if process_running(pid):
                os.kill(pid, signal.SIGCONT)


# ---- the setting ----

def run_python(code, **environment):
    env = dict(os.environ, **environment)
    env["PYTHONPATH"] = os.pathsep.join([HERE, env.get("PYTHONPATH", "")])
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env,
                          capture_output=True, text=True, timeout=300)


@pytest.mark.parametrize("value, count", [(None, 1), ("0", 0), ("3", 3), ("16", 16),
                                          ("17", 1), ("-1", 1), ("two", 1), ("", 1)])
def test_count_comes_from_the_environment(value, count):
    environment = {} if value is None else {"TELLURIX_IDLE_ENGINES": value}
    env = dict(os.environ, **environment)
    if value is None:
        env.pop("TELLURIX_IDLE_ENGINES", None)
    got = subprocess.run([sys.executable, "-c", "import tellurix; print(tellurix.idle_engines())"],
                         env=env, capture_output=True, text=True, timeout=60)
    assert got.stdout.strip() == str(count), got.stderr


@pytest.mark.parametrize("count, error", [(-1, ValueError), (17, ValueError), ("1", TypeError),
                                          (1.5, TypeError)])
def test_set_idle_engines_refuses_bad_counts(count, error):
    with pytest.raises(error):
        tellurix.set_idle_engines(count)


def test_one_session_starts_no_idle_engine_the_second_does():
    report = run_python("""
        import time, tellurix
        from test_spare_engines import idle_engines
        h = tellurix.open(); tellurix.eval(h, "x = 1;"); tellurix.close(h)
        time.sleep(0.5)
        print(sorted(idle_engines().values()))
        h = tellurix.open(); tellurix.close(h)
        from test_spare_engines import wait_for_spare
        print(sorted(wait_for_spare().values()))
    """, TELLURIX_IDLE_ENGINES="1")
    assert report.stdout.split("\n")[:2] == ["[]", str(sorted(IDLE_NAMES))], report.stderr


def test_with_the_count_at_zero_no_idle_engine_exists():
    report = run_python("""
        import time, tellurix
        from test_spare_engines import idle_engines
        tellurix.warm_up()
        for _ in range(4):
            h = tellurix.open(); tellurix.eval(h, "x = 1;"); tellurix.close(h)
        time.sleep(0.5)
        print(sorted(idle_engines().values()))
    """, TELLURIX_IDLE_ENGINES="0")
    assert report.stdout.strip() == "[]", report.stderr


def test_a_notebook_session_keeps_an_idle_engine_for_its_restart():
    report = run_python("""
        import tellurix
        from tellurix_kernel.session_cells import start_session
        from test_spare_engines import wait_for_spare
        session = start_session()
        print(sorted(wait_for_spare().values()))
        session.close()
    """, TELLURIX_IDLE_ENGINES="1")
    assert report.stdout.split("\n")[0] == str(sorted(IDLE_NAMES)), report.stderr


def test_setting_zero_ends_the_idle_engines_and_keeps_open_sessions(spares):
    session = warm_session()
    idle = wait_for_spare()
    tellurix.set_idle_engines(0)
    assert wait_until_gone(list(idle)) == []
    session.eval("y = 2;")
    assert session["y"] == 2.0
    session.close()
    with tellurix.Session() as cold:  # and no new one is started
        assert parent_of(server_pid(cold)) == os.getpid()
    assert idle_engines() == {}


def test_command_line_starts_are_not_warmed(spares):
    idle = wait_for_spare()
    with tellurix.Session(fake_engine("answers")) as session:
        session.eval("x = 1;")  # the fake engine, not a spare, answers
        assert session.alive
    assert idle_engines() == idle  # the same template and spare, untouched


# ---- lifetime ----

def test_idle_engines_die_within_a_second_of_their_process_being_killed():
    owner = subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent("""
            import sys, time, tellurix
            from test_spare_engines import wait_for_spare
            tellurix.warm_up()
            h = tellurix.open()          # a session served by a spare
            tellurix.eval(h, "server = getpid();")
            print(*wait_for_spare(), int(tellurix.get(h, "server")), flush=True)
            time.sleep(600)
        """)],
        env=dict(os.environ, TELLURIX_IDLE_ENGINES="1",
                 PYTHONPATH=os.pathsep.join([HERE, os.environ.get("PYTHONPATH", "")])),
        stdout=subprocess.PIPE, text=True)
    try:
        *idle, session_server = [int(p) for p in owner.stdout.readline().split()]
        assert len(idle) == 2 and all(process_running(p) for p in idle + [session_server])
        owner.kill()
        owner.wait()
        assert wait_until_gone(idle, 1.0) == []
        assert wait_until_gone([session_server]) == []
    finally:
        owner.kill()
        owner.wait()


# The client, below a process that takes in orphans (as an init in the same session would):
# a stopped server left behind there is not in an orphaned group, which the kernel would wake.
STOPPED_SERVER_CLIENT = """
import ctypes, os, time
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
if os.fork() == 0:
    import tellurix
    from test_spare_engines import wait_for_spare
    if tellurix.idle_engines():
        tellurix.warm_up()
        wait_for_spare()
    h = tellurix.open()
    tellurix.eval(h, "server = getpid(); folder = tempdir;")
    print(os.getpid(), int(tellurix.get(h, "server")), tellurix.get(h, "folder"), flush=True)
    time.sleep(600)
while True:
    try:
        os.wait()
    except ChildProcessError:
        time.sleep(0.05)
"""


@pytest.mark.parametrize("idle", ["0", "1"], ids=["cold", "warm"])
def test_a_stopped_server_ends_with_its_client(idle):
    # Stopped, the server never reads the end of its channel: it must end all the same, and
    # its directory and remover with it.
    reaper = subprocess.Popen(
        [sys.executable, "-c", STOPPED_SERVER_CLIENT],
        env=dict(os.environ, TELLURIX_IDLE_ENGINES=idle,
                 PYTHONPATH=os.pathsep.join([HERE, os.environ.get("PYTHONPATH", "")])),
        stdout=subprocess.PIPE, text=True)
    server = None
    try:
        owner, server, directory = reaper.stdout.readline().split()
        owner, server = int(owner), int(server)
        assert (parent_of(server) == owner) == (idle == "0")
        os.kill(server, signal.SIGSTOP)
        os.kill(owner, signal.SIGKILL)
        assert wait_until_gone([server], 10) == []
        assert wait_until_removed(directory)
        assert holders_of(directory) == []
    finally:
        if server and process_running(server):  # left over only when the test failed
            os.kill(server, signal.SIGKILL)
        reaper.kill()
        reaper.wait()


def test_a_forked_child_leaves_its_parents_template_alone(spares):
    idle = wait_for_spare()
    child = os.fork()
    if child == 0:
        try:
            with tellurix.Session() as session:  # its own, started cold
                ok = parent_of(server_pid(session)) == os.getpid()
            os._exit(0 if ok else 1)
        except BaseException:
            os._exit(2)
    _, status = os.waitpid(child, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    assert all(process_running(p) for p in idle)
    with warm_session():
        pass


def open_fds():
    """This process's descriptors and what each names."""
    found = {}
    for fd in os.listdir("/proc/self/fd"):
        try:
            found[fd] = os.readlink(f"/proc/self/fd/{fd}")
        except FileNotFoundError:
            pass  # the listing's own
    return found


def count_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


@measures_memory
def test_two_hundred_warm_cycles_leave_no_process_descriptor_or_memory(spares, tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))  # a new template, whose directories we can see
    with tellurix.Session():
        pass
    idle = wait_for_spare()
    template = next(p for p, name in idle.items() if name == "engine-template")

    def cycle():
        with tellurix.Session() as session:
            session.eval("x = 1;")

    for _ in range(10):  # the allocator and caches settle
        cycle()
    wait_for_spare()
    fds, template_fds = open_fds(), count_fds(template)
    resident = status_resident(os.getpid())
    template_counts = []
    for _ in range(200):
        cycle()
        # Once a session is closed and the next spare ready, the template holds what it held.
        wait_for_spare()
        template_counts.append(count_fds(template))
    assert open_fds() == fds
    assert template_counts == [template_fds] * 200
    assert status_resident(os.getpid()) - resident < 4096  # KiB
    assert sorted(idle_engines().values()) == sorted(IDLE_NAMES)
    left = [p for p in descendant_pids()
            if process_running(p) and process_name(p) not in IDLE_NAMES]
    assert wait_until_gone(left) == []
    # Only the waiting spare's directory is left.
    deadline = time.monotonic() + 10
    while len(os.listdir(tmp_path)) > 1 and time.monotonic() < deadline:
        time.sleep(0.05)
    assert len(os.listdir(tmp_path)) == 1


def status_resident(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")
