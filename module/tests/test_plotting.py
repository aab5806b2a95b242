"""Plotting in a session with no display: print writes files their readers open, gnuplot the
same picture octave-cli draws, and the session's own files stay in its private directory."""
import os
import signal
import stat
import subprocess
import sys
import time

import pytest

import tellurix
from conftest import (descendant_pids, open_with_pids, process_name, process_running,
                      wait_for_group_members, wait_until_gone, wait_until_removed)
from plot_pictures import READERS, engine_figures, not_white, read_png, rgb

FIGURE = "figure('visible', 'off', 'position', [0 0 480 360]);"
DRAWING = ("subplot(2, 1, 1); plot(sin(0:0.1:6), 'r'); title('sine'); legend('sin');"
           "subplot(2, 1, 2); surf(peaks(20)); xlabel('x'); ylabel('y');")
PLOT = FIGURE + DRAWING


@pytest.mark.parametrize("device", ["pdf", "png", "svg"])
def test_print_writes_a_file_its_reader_opens(engine, tmp_path, device):
    target = tmp_path / f"plot.{device}"
    tellurix.eval(engine, PLOT + f"print('-d{device}', '{target}'); close all;")
    pixels = READERS[device](target, tmp_path)
    assert pixels.shape[0] > 50 and pixels.shape[1] > 50
    assert 0.01 < not_white(pixels).mean() < 0.9  # drawn on, not a blank or black page


def test_print_through_gnuplot_draws_what_octave_cli_draws(fresh_engine, tmp_path,
                                                           desktop_display):
    # gnuplot's pictures follow the screen's pixels per inch: octave-cli runs on a display
    # like the one the engine describes.
    ours, theirs = tmp_path / "engine.png", tmp_path / "octave-cli.png"
    on_gnuplot = FIGURE + "graphics_toolkit(gcf, 'gnuplot');" + DRAWING
    tellurix.eval(fresh_engine, on_gnuplot + f"print('-dpng', '{ours}'); close all;")
    subprocess.run(["octave-cli", "--norc", "--no-history", "--quiet", "--eval",
                    on_gnuplot + f"print('-dpng', '{theirs}');"],
                   check=True, timeout=120, env=desktop_display, stdin=subprocess.DEVNULL,
                   capture_output=True)
    assert (read_png(ours) == read_png(theirs)).all()


@pytest.fixture
def temporary_base(tmp_path, monkeypatch):
    """TMPDIR for the engines opened in the test: everything they write lands in view."""
    base = tmp_path / "tmp"
    base.mkdir()
    monkeypatch.setenv("TMPDIR", str(base))
    return base


def private_directory(handle):
    tellurix.eval(handle, "scratch_ = getenv('TMPDIR');")
    return tellurix.get(handle, "scratch_")


def test_session_writes_only_in_its_private_directory(temporary_base, tmp_path, monkeypatch):
    home = tmp_path / "home"  # no caches or histories either
    home.mkdir()
    monkeypatch.setenv("HOME", str(home))
    handle = tellurix.open()
    try:
        scratch = private_directory(handle)
        assert os.path.dirname(scratch) == str(temporary_base)
        assert stat.S_IMODE(os.stat(scratch).st_mode) == 0o700
        tellurix.eval(handle, PLOT + f"print('-dpng', '{tmp_path / 'out.png'}');"
                                     f"print('-dpdf', '{tmp_path / 'out.pdf'}');")
        assert len(engine_figures(handle)) == 1
        # gnuplot and ghostscript's intermediate files are gone; nothing else was made.
        assert os.listdir(scratch) == []
        assert os.listdir(temporary_base) == [os.path.basename(scratch)]
        assert os.listdir(home) == []
    finally:
        tellurix.close(handle)
    assert os.listdir(temporary_base) == []


# Each prints "running" once it is where the client is to be killed.
ENDS_OF_THE_CLIENT = {
    "while idle": "print('running'); time.sleep(60)",
    "during a statement": "tellurix.eval(handle, 'disp(\"running\"); pause(60);')",
}


@pytest.mark.parametrize("moment", sorted(ENDS_OF_THE_CLIENT))
def test_directory_goes_when_the_client_is_killed(temporary_base, moment):
    script = ("import sys, time, tellurix\n"
              "handle = tellurix.open()\n"
              "tellurix.eval(handle, 'scratch_ = getenv(\"TMPDIR\");')\n"
              "print(tellurix.get(handle, 'scratch_'), flush=True)\n"
              + ENDS_OF_THE_CLIENT[moment] + "\n")
    # Unbuffered, so what the statement prints reaches us as it prints it.
    client = subprocess.Popen([sys.executable, "-u", "-c", script], stdout=subprocess.PIPE,
                              text=True)
    try:
        scratch = client.stdout.readline().strip()
        assert os.path.isdir(scratch)
        assert client.stdout.readline() == "running\n"
    finally:
        client.kill()
        client.wait()
    assert wait_until_removed(scratch)
    assert os.listdir(temporary_base) == []


def test_unusable_tmpdir_falls_back_to_tmp(tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path / "missing"))
    handle = tellurix.open()
    try:
        scratch = private_directory(handle)
        assert os.path.dirname(scratch) == "/tmp" and os.path.isdir(scratch)
        tellurix.eval(handle, "plot(1:3);")
        assert len(engine_figures(handle)) == 1
    finally:
        tellurix.close(handle)
    assert not os.path.exists(scratch)


def test_directory_goes_when_the_engine_is_killed(temporary_base):
    handle, pids = open_with_pids()
    scratch = private_directory(handle)
    tellurix.eval(handle, "plot(1:3); print('-dpng', fullfile(tempdir(), 'in_scratch.png'));")
    assert os.listdir(scratch) == ["in_scratch.png"]
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    with pytest.raises(RuntimeError):
        tellurix.eval(handle, "x = 1;")
    assert wait_until_removed(scratch)
    assert os.listdir(temporary_base) == []
    try:
        tellurix.close(handle)
    except RuntimeError:
        pass


def test_plotting_ignores_the_callers_display(monkeypatch):
    monkeypatch.setenv("DISPLAY", ":4321")  # no such server
    handle = tellurix.open()
    try:
        tellurix.eval(handle, "display_ = getenv('DISPLAY'); toolkit_ = graphics_toolkit();"
                              "plot(1:3);")
        assert tellurix.get(handle, "display_") == ""
        assert tellurix.get(handle, "toolkit_") == "qt"  # the server's own, with no display
        assert len(engine_figures(handle)) == 1
    finally:
        tellurix.close(handle)


# Plot text taken from data (a CSV header, a file name), each a way out of gnuplot's double
# quotes into its commands. {touch} is a shell command that leaves a marker.
TEXT_PAYLOADS = {
    "backquotes": "a `{touch}` b",
    "quote, line feed, system": 'x"\nsystem "{touch}"\nset xlabel "',
    "line feed, shell escape": "x\n!{touch}",
    "backslash before the closing quote": "x\\",
}
# Where plot text goes; t is the text. The last payload needs a second entry after it.
TEXT_SINKS = {
    "title": "title(t);",
    "axis label": "xlabel(t); ylabel(t);",
    "legend": "legend({t, ['y''.system(''' cmd ''').''']});",
    "text object": "text(1, 2, t);",
    "multi-line text": "text(1, 2, {'a', t});",
    "tick labels": "set(gca, 'xtick', [1 2], 'xticklabel', {t, 'b'});",
    "tick labels, no interpreter": "set(gca, 'ticklabelinterpreter', 'none', 'xtick', [1 2],"
                                   " 'xticklabel', {t, 'b'});",
    "font name": "set(gca, 'fontname', t);",
    "3-D title": "view(3); title(t);",
}


@pytest.fixture(scope="module")
def plotting_session():
    """A session whose figures gnuplot draws: the toolkit plot text could reach commands in."""
    with tellurix.Session() as s:
        s.eval("graphics_toolkit('gnuplot');")
        yield s


def put_payload(session, payload, marker):
    touch = f"touch {marker}"
    session["t"] = payload.format(touch=touch)
    session["cmd"] = touch


@pytest.mark.parametrize("payload", TEXT_PAYLOADS.values(), ids=TEXT_PAYLOADS.keys())
@pytest.mark.parametrize("sink", TEXT_SINKS.values(), ids=TEXT_SINKS.keys())
def test_plot_text_stays_text_in_figures(plotting_session, tmp_path, payload, sink):
    marker = tmp_path / "ran"
    put_payload(plotting_session, payload, marker)
    plotting_session.eval("plot(1:2, 1:2); " + sink, timeout=60)
    assert len(plotting_session.figures()) == 1
    assert not marker.exists()


@pytest.mark.parametrize("payload", TEXT_PAYLOADS.values(), ids=TEXT_PAYLOADS.keys())
def test_plot_text_stays_text_in_print(plotting_session, tmp_path, payload):
    marker = tmp_path / "ran"
    put_payload(plotting_session, payload, marker)
    for sink in TEXT_SINKS.values():
        try:
            plotting_session.eval(f"plot(1:2, 1:2); {sink} print('-dpng', '{tmp_path / 'p.png'}');",
                                  timeout=60)
        except tellurix.EngineError:
            pass  # ghostscript may refuse a font name ending in a backslash: an error, nothing run
        finally:
            plotting_session.eval("close all;")
    assert (tmp_path / "p.png").exists()
    assert not marker.exists()


def test_plot_text_is_drawn_as_written(plotting_session):
    def rows_drawn(title):
        plotting_session["t"] = title
        plotting_session.eval("figure('position', [0 0 300 200]); axis off; title(t);")
        picture, = plotting_session.figures()
        return not_white(rgb(picture.png)).any(axis=1).sum()
    assert rows_drawn("one\ntwo") > rows_drawn("one")  # the line feed starts a second line
    assert rows_drawn('a"b`c`d') > 0


def scratch_base(handle):
    return os.path.dirname(private_directory(handle))


# TMPDIRs others could change: whoever can write there could replace the private directory
# with a link to one of theirs, and have the engine write figures into any file.
def untrusted_bases(tmp_path):
    open_to_all, parent_open_to_all = tmp_path / "open", tmp_path / "open-parent"
    for directory in (open_to_all, parent_open_to_all):
        directory.mkdir()
        directory.chmod(0o777)
    below_open = parent_open_to_all / "mine"
    below_open.mkdir(mode=0o700)
    group = tmp_path / "group"
    group.mkdir()
    group.chmod(0o770)
    bases = {"writable by all": open_to_all, "below one writable by all": below_open,
             "writable by its group": group}
    if os.geteuid() == 0:
        others = tmp_path / "others"
        others.mkdir(mode=0o755)
        os.chown(others, 65534, 65534)
        bases["someone else's"] = others
    return bases


def test_private_directory_never_goes_where_others_can_change_it(tmp_path, monkeypatch):
    victim = tmp_path / "victim"
    victim.write_bytes(b"precious")
    for kind, base in untrusted_bases(tmp_path).items():
        monkeypatch.setenv("TMPDIR", str(base))
        with tellurix.Session() as session:
            assert scratch_base(session.handle) in ("/tmp", "/var/tmp"), kind
            # Were it there, this is what another user would do: swap it for their own.
            for entry in os.listdir(base):
                evil = tmp_path / f"evil-{entry}"
                evil.mkdir()
                os.symlink(victim, evil / "figure.png")
                os.rename(base / entry, tmp_path / f"moved-{entry}")
                os.symlink(evil, base / entry)
            session.eval("plot(1:3);")
            assert len(session.figures()) == 1
        assert victim.read_bytes() == b"precious", kind
        assert not [e for e in os.listdir(base) if e.startswith("tellurix")], kind
        assert not [e for e in os.listdir(tmp_path) if e.startswith("moved-")], kind


def test_sticky_tmpdir_writable_by_all_is_used(tmp_path, monkeypatch):
    base = tmp_path / "sticky"
    base.mkdir()
    base.chmod(0o1777)
    monkeypatch.setenv("TMPDIR", str(base))
    with tellurix.Session() as session:
        assert scratch_base(session.handle) == str(base)
    assert os.listdir(base) == []


# TMPDIRs whose path a shell command in Octave's print would take apart; the marker file
# shows a command that ran.
UNSAFE_NAMES = ["with space", "new\nline", 'double"quote', "single'quote",
                "back`touch ran`tick", "dollar$(touch ran)", "semi;touch ran"]


@pytest.mark.parametrize("name", UNSAFE_NAMES + ["relative"], ids=repr)
def test_tmpdir_that_a_shell_would_take_apart_falls_back(tmp_path, monkeypatch, name):
    base = tmp_path / name
    base.mkdir(mode=0o700)
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TMPDIR", name if name == "relative" else str(base))
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    with tellurix.Session() as session:
        scratch = private_directory(session.handle)
        assert os.path.isabs(scratch) and all(c.isalnum() or c in "/._-+" for c in scratch)
        assert not scratch.startswith(str(base))
        session.eval(f"cd('{elsewhere}'); plot(1:3); print -dpdf out.pdf; print -dpng out.png;",
                     timeout=60)
        assert len(session.figures()) == 1
    assert (elsewhere / "out.pdf").exists() and (elsewhere / "out.png").exists()
    assert not (tmp_path / "ran").exists() and not (elsewhere / "ran").exists()
    assert os.listdir(base) == []


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# A client that has gnuplot draw a picture it takes seconds over, once it has all its data
# (a few points on a very large page), printing its server's pid first.
SLOW_DRAWING_CLIENT = """
import time, tellurix
s = tellurix.Session()
print(int(s.call("getpid")), flush=True)
s.eval("graphics_toolkit('gnuplot'); figure('position', [0 0 12000 12000]); plot(1:3);")
try:
    s.figures()
except tellurix.EngineGone:
    time.sleep(60)  # the session is not closed: nothing of the client's tidies up
"""


@pytest.mark.parametrize("killed", ["client", "server"])
def test_gnuplot_ends_with_the_server_when_it_is_killed(killed):
    client = subprocess.Popen([sys.executable, "-c", SLOW_DRAWING_CLIENT], stdout=subprocess.PIPE,
                              text=True)
    drawing = []
    try:
        server = int(client.stdout.readline())
        deadline = time.monotonic() + 60
        # gnuplot busy drawing, with all it was sent in hand.
        while time.monotonic() < deadline and client.poll() is None and not (
                drawing and cpu_seconds(drawing[0]) > 0.5):
            drawing = [p for p in descendant_pids(server) if process_name(p) == "gnuplot"]
            time.sleep(0.05)
        assert drawing, "gnuplot never started"
        os.kill(client.pid if killed == "client" else server, signal.SIGKILL)
        assert wait_until_gone(drawing, 10) == []
    finally:
        client.kill()
        client.wait()
        for pid in drawing:  # left over only when the test failed
            if process_running(pid):
                os.kill(pid, signal.SIGKILL)


def test_what_a_statement_left_running_ends_with_the_server():
    # A child started in the background outlives the statement; the client, idle, notices
    # nothing when its server is killed.
    with tellurix.Session() as session:
        server = int(session.call("getpid"))
        session.eval("system('sleep 300 &');")
        # Its shell has ended: it is nobody's child now, but still in the server's group (once
        # it has started, which the statement does not wait for).
        sleepers = wait_for_group_members(server, "sleep")
        try:
            assert sleepers
            os.kill(server, signal.SIGKILL)
            assert wait_until_gone(sleepers, 10) == []
        finally:
            for pid in sleepers:  # left over only when the test failed
                if process_running(pid):
                    os.kill(pid, signal.SIGKILL)
