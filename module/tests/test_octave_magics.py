"""The %octave and %%octave magics in a real IPython shell: variables in and out exactly by the
Session's rules, figures shown after the cell at the size asked for, output as it is printed,
short errors, Ctrl-C that keeps the session, and one session per shell."""
import os
import signal
import sys
import threading
import time

import numpy as np
import pytest
from IPython.core.interactiveshell import InteractiveShell
from IPython.utils.capture import capture_output
from traitlets.config import Config

import tellurix
import tellurix_magics
from IPython.core.error import UsageError
from conftest import wait_until_gone
from notebook_support import jupyter_dirs  # noqa: F401 (fixture)
from plot_pictures import not_white, rgb, size
from session_support import assert_same
from test_live_output import StampedStream


@pytest.fixture(scope="module")
def shell(jupyter_dirs):
    config = Config()
    config.HistoryManager.enabled = False  # no history database
    shell = InteractiveShell.instance(config=config)
    assert shell.run_cell("%load_ext tellurix_magics").success
    yield shell
    shell.run_cell("%unload_ext tellurix_magics")
    InteractiveShell.clear_instance()


def run(shell, cell):
    """Runs the cell; its result and what it wrote and displayed."""
    with capture_output() as captured:
        result = shell.run_cell(cell)
    return result, captured


def server_pid(shell):
    assert run(shell, "%octave -o server_pid server_pid = getpid();")[0].success
    return int(shell.user_ns["server_pid"])


VALUES = {
    "int16 matrix": np.array([[-32768, 0, 7], [32767, -1, 300]], dtype=np.int16),
    "struct": {"count": np.int32(3), "name": "tellurix", "weights": np.array([[0.5], [1.5]]),
               "flags": np.array([True, False]).reshape(1, 2),
               "inner": {"cells": tellurix.CellRow([np.uint8(1), "two"])}},
}


@pytest.mark.parametrize("what", sorted(VALUES))
def test_inputs_and_outputs_round_trip_exactly(shell, what):
    shell.user_ns["value"] = VALUES[what]
    result, _ = run(shell, "%%octave -i value -o back,kind\nback = value; kind = class(value);")
    assert result.success, result.error_in_exec
    assert_same(shell.user_ns["back"], VALUES[what])
    assert shell.user_ns["kind"] == ("int16" if what == "int16 matrix" else "struct")


def test_names_come_from_a_functions_own_scope(shell):
    cell = ("def doubled():\n"
            "    local_only = np.arange(4, dtype=np.int16)\n"
            "    %octave -i local_only -o twice twice = local_only * 2;\n"
            "doubled()")
    shell.user_ns["np"] = np
    result, _ = run(shell, cell)
    assert result.success, result.error_in_exec
    assert_same(shell.user_ns["twice"], np.array([[0, 2, 4, 6]], dtype=np.int16))


def test_line_magic_keeps_the_code_as_written(shell):
    result, _ = run(shell, "%octave -o s s = ['it''s ' \"\\\"quoted\\\"\" ' -o x'];")
    assert result.success, result.error_in_exec
    assert shell.user_ns["s"] == "it's \"quoted\" -o x"


def test_one_session_serves_the_shell(shell):
    first = server_pid(shell)
    assert run(shell, "%octave a = 20;")[0].success
    result, _ = run(shell, "%%octave -o b\nb = a + 1;")
    assert result.success and shell.user_ns["b"] == 21.0
    assert server_pid(shell) == first


@pytest.mark.parametrize("width, height", [(400, 300), (240, 360)])
def test_figures_show_after_the_cell_at_the_size_asked(shell, width, height):
    before = run(shell, "%octave -o position position = get(0, 'defaultfigureposition');")
    result, captured = run(shell, f"%%octave -s {width},{height}\n"
                                  "plot(1:10, 'r', 'linewidth', 3);\nfigure; bar([3 1 2]);")
    assert result.success, result.error_in_exec
    pictures = [o.data["image/png"] for o in captured.outputs]
    assert len(pictures) == 2
    for png in pictures:
        assert size(png) == (width, height)
        assert not_white(rgb(png)).any()
    # The size holds for that cell only.
    after = run(shell, "%octave -o position2 position2 = get(0, 'defaultfigureposition');")
    assert before[0].success and after[0].success
    np.testing.assert_array_equal(shell.user_ns["position2"], shell.user_ns["position"])
    # Shown once: the figures are closed.
    assert run(shell, "%octave x = 1;")[1].outputs == []


def test_output_shows_while_the_cell_runs(shell, monkeypatch):
    stream = StampedStream()
    monkeypatch.setattr(sys, "stdout", stream)
    result = shell.run_cell("%%octave\nfor k = 1:4, printf('step %d\\n', k); pause(0.3); end")
    ended = time.monotonic()
    monkeypatch.undo()
    assert result.success
    assert "".join(text for _, text in stream.pieces) == "".join(f"step {k}\n" for k in range(1, 5))
    first = next(at for at, text in stream.pieces if "step 1" in text)
    assert ended - first > 0.6


def test_failing_statement_shows_octaves_message_in_one_line(shell):
    result, captured = run(shell, "%%octave\ndisp('before');\nerror('tellurix:test', 'it broke at %d', 3);")
    assert isinstance(result.error_in_exec, tellurix.EngineError)
    assert result.error_in_exec.identifier == "tellurix:test"
    assert captured.stdout == "before\nerror: it broke at 3 (tellurix:test)\n"
    assert run(shell, "%octave after = 1;")[0].success


def test_ctrl_c_stops_the_statement_and_keeps_the_session(shell):
    assert run(shell, "%octave kept = 17;")[0].success
    threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()
    started = time.monotonic()
    result, captured = run(shell, "%octave pause(30)")
    assert isinstance(result.error_in_exec, KeyboardInterrupt)
    assert time.monotonic() - started < 1.5
    assert "workspace are kept" in captured.stdout and "Traceback" not in captured.stdout
    result, _ = run(shell, "%octave -o kept2 kept2 = kept + 1;")
    assert result.success and shell.user_ns["kept2"] == 18.0


@pytest.mark.parametrize("cell, complaint", [
    ("%octave -s 300 x = 1;", "W,H"),
    ("%octave -s 0,200 x = 1;", "W,H"),
    ("%octave -i 1a x = 1;", "variable names"),
    ("%octave -i not_defined_anywhere x = 1;", "no such Python variable"),
    ("%octave -o not_in_octave_q x = 1;", "no such Octave variable"),
    ("%%octave x = 1;\ny = 2;", "only options"),
    ("%octave -i bad_value x = 1;", "bad_value"),
])
def test_bad_use_is_told_plainly(shell, cell, complaint):
    shell.user_ns["bad_value"] = object()
    result, captured = run(shell, cell)
    assert not result.success
    assert "UsageError" in captured.stderr and complaint in captured.stderr


def test_a_figure_that_cannot_be_drawn_fails_its_own_cell_once(shell):
    result, captured = run(shell, "%octave -s 20000,100 plot(1:3)")
    assert isinstance(result.error_in_exec, tellurix_magics.OctaveError)
    assert "Traceback" not in captured.stdout + captured.stderr
    result, _ = run(shell, "%octave -o y y = 2;")
    assert result.success and shell.user_ns["y"] == 2.0


def recursive_list():
    items = [1.0]
    items.append(items)
    return items


# A Python value the workspace cannot take under its name, and what the complaint names.
BAD_INPUTS = {
    "an Octave keyword as name": ("end", 1.0, "end"),
    "a dict key that is no name": ("spaced", {"a b": 1.0}, "a b"),
    "a list that holds itself": ("looped", recursive_list(), "looped"),
}


@pytest.mark.parametrize("case", sorted(BAD_INPUTS))
def test_an_input_the_workspace_cannot_take_is_a_usage_error(shell, case):
    name, value, named = BAD_INPUTS[case]
    shell.user_ns[name] = value
    result, captured = run(shell, f"%octave -i {name} x = 1;")
    assert isinstance(result.error_in_exec, UsageError), result.error_in_exec
    assert f"-i {name}:" in captured.stderr and named in captured.stderr
    assert "Traceback" not in captured.stderr
    assert run(shell, "%octave -o x x = 3;")[0].success and shell.user_ns["x"] == 3.0


def test_unloading_ends_the_session_and_loading_starts_a_new_one(shell):
    server = server_pid(shell)
    assert run(shell, "%unload_ext tellurix_magics")[0].success
    assert wait_until_gone([server]) == []
    assert not run(shell, "%octave x = 1;")[0].success  # the magic is gone with it
    assert run(shell, "%load_ext tellurix_magics")[0].success
    assert server_pid(shell) != server
