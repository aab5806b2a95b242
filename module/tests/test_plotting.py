"""Plotting in a session with no display: print writes files their readers open, the same
picture octave-cli draws, and the session's own files stay in its private directory."""
import os
import signal
import stat
import subprocess
import sys
import time

import pytest

import tellurix
from conftest import open_with_pids
from plot_pictures import engine_figures, not_white, rgb

PLOT = ("figure('visible', 'off', 'position', [0 0 480 360]);"
        "subplot(2, 1, 1); plot(sin(0:0.1:6), 'r'); title('sine'); legend('sin');"
        "subplot(2, 1, 2); surf(peaks(20)); xlabel('x'); ylabel('y');")


def read_png(path):
    with open(path, "rb") as file:
        return rgb(file.read())


def render_svg(path, tmp_path):
    out = tmp_path / "from-svg.png"
    subprocess.run(["rsvg-convert", "-o", str(out), str(path)], check=True, timeout=60)
    return read_png(out)


def render_pdf(path, tmp_path):
    subprocess.run(["pdftoppm", "-png", "-r", "50", "-singlefile", str(path),
                    str(tmp_path / "from-pdf")], check=True, timeout=60)
    return read_png(tmp_path / "from-pdf.png")


READERS = {"png": lambda path, tmp_path: read_png(path), "svg": render_svg, "pdf": render_pdf}


@pytest.mark.parametrize("device", sorted(READERS))
def test_print_writes_a_file_its_reader_opens(engine, tmp_path, device):
    target = tmp_path / f"plot.{device}"
    tellurix.eval(engine, PLOT + f"print('-d{device}', '{target}'); close all;")
    pixels = READERS[device](target, tmp_path)
    assert pixels.shape[0] > 50 and pixels.shape[1] > 50
    assert 0.01 < not_white(pixels).mean() < 0.9  # drawn on, not a blank or black page


def test_print_draws_what_octave_cli_draws(engine, tmp_path):
    ours, theirs = tmp_path / "engine.png", tmp_path / "octave-cli.png"
    tellurix.eval(engine, PLOT + f"print('-dpng', '{ours}'); close all;")
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    subprocess.run(["octave-cli", "--norc", "--no-history", "--quiet", "--eval",
                    PLOT + f"print('-dpng', '{theirs}');"],
                   check=True, timeout=120, env=environment, stdin=subprocess.DEVNULL,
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


def wait_until_removed(path, seconds=10.0):
    deadline = time.monotonic() + seconds
    while os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    return not os.path.exists(path)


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
        assert tellurix.get(handle, "toolkit_") == "gnuplot"
        assert len(engine_figures(handle)) == 1
    finally:
        tellurix.close(handle)
