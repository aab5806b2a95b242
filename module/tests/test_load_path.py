"""The function search path a session starts with: Octave's default path, with every
directory's PKG_ADD file run once, in path order, the working directory's last, and a failing
one reported without stopping the start."""
import subprocess

import pytest

import tellurix

OCTAVE_CLI = ["octave-cli", "--norc", "--no-history", "--quiet", "--no-window-system"]


def octave_cli(statement):
    return subprocess.run(OCTAVE_CLI + ["--eval", statement], check=True, capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, timeout=120).stdout


def test_path_and_autoloads_are_those_octave_starts_with():
    listing = "disp(strjoin(strsplit(path(), pathsep()), char(10))); " \
              "a = autoload(); for k = 1:numel(a), printf('%s %s\\n', a(k).function, a(k).file); end"
    expected_path, _, expected_autoloads = octave_cli(
        "disp(path()); disp('--'); " + listing.split("; ", 1)[1]).partition("--\n")
    with tellurix.Session() as session:
        session.eval("path__ = path(); a = autoload(); "
                     "autoloads__ = strjoin(arrayfun(@(e) [e.function ' ' e.file], a, "
                     "'UniformOutput', false), char(10));")
        directories = session["path__"].split(":")
        autoloads = session["autoloads__"].split("\n")
    octaves = expected_path.strip().split(":")
    # The same directories in the same order; the server adds one of its own.
    assert [d for d in directories if d in octaves] == octaves
    assert len(directories) - len(octaves) <= 1
    assert sorted(autoloads) == sorted(expected_autoloads.strip().split("\n"))
    assert len(autoloads) > 10  # the compiled functions' PKG_ADD ran


@pytest.mark.parametrize("content, ran", [
    # Runs once, after the other directories' files registered their autoloads.
    ("global pkg_add_seen__; pkg_add_seen__(end + 1) = numel(autoload());", True),
    # A failure is reported and the start goes on.
    ("error('pkg_add_test:boom', 'this PKG_ADD fails');", False),
])
def test_the_working_directorys_pkg_add_runs_last_and_once(tmp_path, monkeypatch, content, ran):
    (tmp_path / "PKG_ADD").write_text(content + "\n")
    monkeypatch.chdir(tmp_path)
    with tellurix.Session() as session:
        session.eval("global pkg_add_seen__; seen__ = pkg_add_seen__; autoloads__ = numel(autoload());")
        seen = session["seen__"]
        if ran:
            assert seen == session["autoloads__"]  # a scalar: one run, with every autoload in
        else:
            assert seen is None or getattr(seen, "size", 1) == 0
        session.eval("x = 1;")
        assert session["x"] == 1
