"""What only the Octave kernel answers, through a real kernel process: its description,
completion by Octave's own completion, help text on inspection, whether a cell is complete,
error replies named by Octave's identifier, and the install command for its kernelspec."""
import json
import re
import subprocess
import sys
from pathlib import Path

import pytest
from jupyter_client.kernelspec import KernelSpecManager
from pygments.lexers import get_lexer_by_name

from notebook_support import RunningKernel, jupyter_dirs  # noqa: F401 (fixture)

# Debian's CodeMirror 5 (libjs-codemirror): one folder per mode.
CODEMIRROR_MODES = Path("/usr/share/javascript/codemirror/mode")


@pytest.fixture(scope="module")
def kernel(jupyter_dirs):
    running = RunningKernel("tellurix-octave")
    yield running
    running.stop()


def test_kernel_info_describes_octave_with_a_mode_and_lexer_that_exist(kernel):
    info = kernel.request("kernel_info_request")
    language = info["language_info"]
    assert language["name"] == "octave" and language["file_extension"] == ".m"
    assert re.fullmatch(r"\d+\.\d+\.\d+", language["version"])
    assert language["version"] in info["banner"]
    assert get_lexer_by_name(language["pygments_lexer"]).name == "Octave"
    mode = (CODEMIRROR_MODES / language["codemirror_mode"] / f"{language['codemirror_mode']}.js")
    assert f'defineMIME("{language["mimetype"]}", "{language["codemirror_mode"]}")' in mode.read_text()


def test_error_reply_is_named_by_the_identifier(kernel):
    run = kernel.run("x = undefined_name_q + 1;")
    assert run.reply["ename"] == "Octave:undefined-function"
    assert "'undefined_name_q' undefined" in run.reply["evalue"]
    assert kernel.run("error('plain message')").reply["ename"] == "error"  # no identifier


def test_a_figure_that_cannot_be_drawn_fails_its_own_cell_once(kernel):
    failed = kernel.run("figure('position', [0 0 20000 100]); plot(1:3);")
    assert failed.reply["status"] == "error"
    assert "16384" in failed.reply["evalue"] and failed.text("stderr") == ""
    later = kernel.run("y = 2; disp(y)")
    assert later.reply["status"] == "ok" and later.text() == "2\n"


COMPLETIONS = [
    # (code, cursor or None for the end, names that must be offered, where the name starts)
    ("y = linsp", None, {"linspace"}, 4),
    ("linsp(0, 1)", 5, {"linspace"}, 0),
    ("st.f", None, {"st.field1", "st.fog"}, 0),
    ("sq", None, {"sqrt", "squeeze"}, 0),
]


@pytest.mark.parametrize("code, cursor, offered, start", COMPLETIONS)
def test_completion_offers_what_octave_completes(kernel, code, cursor, offered, start):
    kernel.run("st.field1 = 1; st.fog = 2;")
    cursor = len(code) if cursor is None else cursor
    reply = kernel.request("complete_request", code=code, cursor_pos=cursor)
    assert reply["status"] == "ok"
    assert offered <= set(reply["matches"])
    assert len(reply["matches"]) == len(set(reply["matches"]))
    assert (reply["cursor_start"], reply["cursor_end"]) == (start, cursor)


@pytest.mark.parametrize("code", ["1 + ", "x = zzzq_nothing"])
def test_completion_of_nothing_completable_is_empty(kernel, code):
    reply = kernel.request("complete_request", code=code, cursor_pos=len(code))
    assert reply["status"] == "ok" and reply["matches"] == []


@pytest.mark.parametrize("code, cursor", [("sum", 3), ("y = sum(x);", 6), ("y = sum(x);", 4)])
def test_inspection_gives_octaves_help_text(kernel, code, cursor):
    reply = kernel.request("inspect_request", code=code, cursor_pos=cursor, detail_level=0)
    assert reply["status"] == "ok" and reply["found"]
    text = reply["data"]["text/plain"]
    # Octave 9's help names the result ("-- Y = sum (X)"), Octave 7's does not.
    assert re.search(r"-- (Y = )?sum \(X\)", text), text
    assert "Sum of elements along dimension DIM" in text


@pytest.mark.parametrize("code", ["no_such_function_q", "1 + 2", ""])
def test_inspection_of_nothing_known_finds_nothing(kernel, code):
    reply = kernel.request("inspect_request", code=code, cursor_pos=len(code), detail_level=0)
    assert reply["status"] == "ok" and not reply["found"] and reply["data"] == {}


@pytest.mark.parametrize("code, status, indent", [
    ("x = 1;", "complete", None),
    ("if x > 0", "incomplete", "  "),
    ("for k = 1:3\n  if k\n", "incomplete", "    "),
    ("function y = f(x)\n  y = 2 * x;\nend", "complete", None),
    ("x = [1 2", "incomplete", ""),
    ("end", "invalid", None),
])
def test_is_complete_asks_for_the_rest_of_a_block(kernel, code, status, indent):
    reply = kernel.request("is_complete_request", code=code)
    assert reply["status"] == status
    assert reply.get("indent") == indent


def test_silent_cells_show_nothing_and_user_expressions_come_back(kernel):
    msg_id = kernel.client.execute("disp('hidden'); y = 5;", silent=True)
    run = kernel.collect(msg_id)
    assert run.reply["status"] == "ok" and run.of_type("stream") == []
    msg_id = kernel.client.execute("z = y * 2;", user_expressions={"twice": "z", "bad": "nope_q"})
    expressions = kernel.collect(msg_id).reply["user_expressions"]
    assert expressions["twice"] == {"status": "ok", "data": {"text/plain": "10"}, "metadata": {}}
    assert expressions["bad"]["status"] == "error"
    assert expressions["bad"]["ename"] == "Octave:undefined-function"


def install(*options):
    return subprocess.run([sys.executable, "-m", "tellurix_kernel", "install", *options],
                          capture_output=True, text=True, stdin=subprocess.DEVNULL)


@pytest.mark.parametrize("options, where", [
    ((), "user"),
    (("--user", "--name", "octave-here", "--display-name", "Here"), "user"),
    (("--prefix", "{prefix}"), "prefix"),
])
def test_install_command_writes_a_spec_jupyter_finds(jupyter_dirs, tmp_path, options, where):
    options = [o.format(prefix=tmp_path) for o in options]
    result = install(*options)
    assert result.returncode == 0, result.stderr
    name = options[options.index("--name") + 1] if "--name" in options else "tellurix-octave"
    folder = (Path(jupyter_dirs) / "jupyter_data_dir" / "kernels" / name if where == "user"
              else tmp_path / "share" / "jupyter" / "kernels" / name)
    assert str(folder) in result.stdout
    kernel_json = json.loads((folder / "kernel.json").read_text())
    assert kernel_json["argv"] == [sys.executable, "-m", "tellurix_kernel", "-f", "{connection_file}"]
    assert kernel_json["language"] == "octave"
    assert kernel_json["display_name"] == ("Here" if "--display-name" in options else "Octave (tellurix)")
    if where == "user":
        assert KernelSpecManager().get_kernel_spec(name).argv[0] == sys.executable


@pytest.mark.parametrize("options", [("--user", "--prefix", "/tmp"), ("--name", "bad name!")])
def test_install_command_refuses_bad_options(jupyter_dirs, options):
    result = install(*options)
    assert result.returncode != 0 and "Traceback" not in result.stderr
    assert result.stderr.strip()
