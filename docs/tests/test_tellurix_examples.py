"""Every example of the tellurix guide runs and prints what its page shows.

The pages' interactive examples run as doctests, one process per page; the example programs
(Python scripts, and the C program for the engine API) run whole, their output compared with
the .out file the page shows beside them. The remote page's ssh examples run with a stand-in
for ssh that checks the command line it is given and starts the server on this machine.
"""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

DOCS = Path(__file__).resolve().parents[1]
PAGES_DIR = DOCS / "tellurix"
EXAMPLES_DIR = PAGES_DIR / "examples"
PAGES = sorted(PAGES_DIR.glob("*.rst"))
SCRIPTS = sorted(EXAMPLES_DIR.glob("*.py"))
C_PROGRAMS = sorted(EXAMPLES_DIR.glob("*.c"))
RUNNER = Path(__file__).with_name("run_page_examples.py")
SERVER = "tellurix-engine-server"

SSH_STAND_IN = """#!/bin/sh
# Stands in for ssh: accepts only the command line the engine gives ssh for a host, then runs
# the server here, as the host would.
if [ "$1 $2 $3 $4" != "-o BatchMode=yes -T --" ] || [ "$6" != "{server}" ] || [ $# -ne 6 ]; then
  echo "ssh stand-in: unexpected arguments: $*" >&2
  exit 255
fi
exec {server}
"""


@pytest.fixture(scope="module")
def stand_ins(tmp_path_factory):
    """A folder for the front of PATH: the engine server, and ssh standing in for a host."""
    folder = tmp_path_factory.mktemp("bin")
    (folder / SERVER).symlink_to(os.environ["TELLURIX_ENGINE_SERVER"])
    ssh = folder / "ssh"
    ssh.write_text(SSH_STAND_IN.format(server=SERVER))
    ssh.chmod(0o755)
    return folder


def environment(stand_ins):
    env = dict(os.environ)
    env["PATH"] = f"{stand_ins}{os.pathsep}{env['PATH']}"
    return env


def doctest_count(page):
    """The examples doctest will find: one for each line that starts a statement."""
    return sum(1 for line in page.read_text(encoding="utf-8").splitlines()
               if line.lstrip().startswith(">>>"))


@pytest.mark.parametrize("page", PAGES, ids=lambda p: p.name)
def test_page_examples_print_what_the_page_shows(page, stand_ins, tmp_path):
    result = subprocess.run([sys.executable, RUNNER, page], cwd=tmp_path, env=environment(stand_ins),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    expected = doctest_count(page)
    assert f"{page}: {expected} examples, 0 failed" in result.stdout, result.stdout


@pytest.mark.parametrize("script", SCRIPTS, ids=lambda p: p.name)
def test_example_script_prints_what_the_page_shows(script, stand_ins, tmp_path):
    result = subprocess.run([sys.executable, script], cwd=tmp_path, env=environment(stand_ins),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert result.stdout == script.with_suffix(".out").read_text(encoding="utf-8")


@pytest.mark.parametrize("source", C_PROGRAMS, ids=lambda p: p.name)
def test_example_program_prints_what_the_page_shows(source, tmp_path):
    program = Path(os.environ["DOCS_EXAMPLES_DIR"]) / source.stem
    result = subprocess.run([program], cwd=tmp_path, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout == source.with_suffix(".out").read_text(encoding="utf-8")


# Literal blocks a page may show without running them: commands and build files, not Python.
UNRUN_LANGUAGES = {"console", "text", "cmake", "sh"}
CODE_BLOCK = re.compile(r"^\s*\.\. code-block::\s*(\S+)", re.MULTILINE)
INCLUDE = re.compile(r"^\s*\.\. literalinclude::\s*(\S+)", re.MULTILINE)
# A paragraph ending in "::" starts a literal block.
LITERAL_BLOCK = re.compile(r"::\n\n((?:[ \t]+.*\n|\n)+)")


@pytest.mark.parametrize("page", PAGES, ids=lambda p: p.name)
def test_every_code_block_is_run_by_the_tests(page):
    text = page.read_text(encoding="utf-8")
    for language in CODE_BLOCK.findall(text):
        assert language in UNRUN_LANGUAGES, (
            f"{page.name}: a '{language}' code block is not run; write it as a doctest "
            "(>>>) or an example file under examples/")
    for included in INCLUDE.findall(text):
        path = (PAGES_DIR / included).resolve()
        assert path.parent == EXAMPLES_DIR and path.exists(), f"{page.name}: {included}"
        assert path in SCRIPTS or path in C_PROGRAMS or path.suffix == ".out", (
            f"{page.name}: {included} is no example the tests run")
    for block in LITERAL_BLOCK.findall(text):
        assert block.strip().startswith(">>>"), f"{page.name}: an unrun literal block:\n{block}"


def test_every_example_program_is_shown_with_its_output():
    shown = "".join(page.read_text(encoding="utf-8") for page in PAGES)
    for example in SCRIPTS + C_PROGRAMS:
        assert example.with_suffix(".out").exists(), f"{example.name} has no .out file"
        for file in (example, example.with_suffix(".out")):
            assert f"examples/{file.name}" in shown, f"no page shows {file.name}"
