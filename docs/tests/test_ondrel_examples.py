"""Every example program of Ondrel's guide builds, runs on the test run's X server and draws.

Each runs as a user would start it, in a fresh working directory; ExampleRun.cpp, linked into
it, presses the keys given in ONDREL_KEYS once the viewer is ready, saves the frame drawn
then to ONDREL_SNAPSHOT and closes the windows. What each example promises is checked on
what it left: the picture, the files it wrote.
"""
import os
import re
import subprocess
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from pictures import drawn_fraction

DOCS = Path(__file__).resolve().parents[1]
SOURCES = DOCS / "ondrel" / "examples"
PAGES = sorted((DOCS / "ondrel").glob("*.md"))
EXAMPLES = sorted(p.stem for p in SOURCES.glob("*.cpp") if p.stem != "ExampleRun")


def fresh(parent, name):
    folder = parent / name
    folder.mkdir()
    return folder


def run_example(name, folder, keys="", home=None):
    """Runs an example in folder; returns its snapshot as an RGB image."""
    program = Path(os.environ["DOCS_EXAMPLES_DIR"]) / f"ondrel_example_{name}"
    shot = folder / "snapshot.png"
    env = dict(os.environ, ONDREL_SNAPSHOT=str(shot), ONDREL_KEYS=keys, HOME=str(home or folder))
    result = subprocess.run([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    with Image.open(shot) as image:
        return image.convert("RGB")


# Examples whose viewer is a widget inside a window of the program's own, sized by its layout.
EMBEDDED = {"embedding"}


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_draws_its_scene(name, tmp_path):
    image = run_example(name, tmp_path)
    if name in EMBEDDED:
        assert image.width > 500 and image.height > 350, image.size
    else:
        assert image.size == (600, 400), "a viewer window opens at its preferred size"
    assert drawn_fraction(image) > 0.005, "the scene is missing from the picture"


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_is_shown_by_a_guide_page(name):
    pages = "".join(page.read_text(encoding="utf-8") for page in PAGES)
    assert f"\\include {name}.cpp" in pages
    assert f"\\image html ondrel_example_{name}.png" in pages


def test_minimal_viewer_is_thirty_lines_at_most():
    assert len((SOURCES / "minimal.cpp").read_text().splitlines()) <= 30


def test_own_key_changes_the_picture_and_library_keys_still_work(tmp_path):
    plain = run_example("mouse_and_keys", fresh(tmp_path, "plain"))
    wireframe = run_example("mouse_and_keys", fresh(tmp_path, "wireframe"), keys="W")
    assert drawn_fraction(wireframe) < drawn_fraction(plain) * 0.8, "W drew no wireframe"
    with_grid = run_example("mouse_and_keys", fresh(tmp_path, "grid"), keys="G")
    assert drawn_fraction(with_grid) > drawn_fraction(plain), "the library's G drew no grid"


def test_embedded_viewer_takes_its_keys(tmp_path):
    plain = run_example("embedding", fresh(tmp_path, "plain"))
    with_grid = run_example("embedding", fresh(tmp_path, "grid"), keys="G")
    assert drawn_fraction(with_grid) > drawn_fraction(plain), "G drew no grid inside the window"


def test_stereo_example_shows_both_eyes_as_an_anaglyph(tmp_path):
    image = run_example("stereo", tmp_path)
    pixels = list(image.getdata())
    left_only = sum(1 for r, g, b in pixels if r > 150 and g < 80 and b < 80)
    right_only = sum(1 for r, g, b in pixels if r < 80 and g > 150 and b > 150)
    assert left_only > 100 and right_only > 100, (left_only, right_only)


def test_snapshot_keys_write_the_files_they_promise(tmp_path):
    run_example("snapshots", tmp_path, keys="P Ctrl+P")
    with Image.open(tmp_path / "view.jpg") as view:
        assert (view.format, view.size) == ("JPEG", (600, 400))
    with Image.open(tmp_path / "thumbnail.png") as thumbnail:
        assert thumbnail.size == (150, 100)
    numbered = sorted(p.name for p in tmp_path.glob("*-0000.png"))
    assert numbered == ["ondrel_example_snapshots-0000.png"]


STATE_SAMPLE = re.compile(r"\\code\{\.unparsed\}\n(# Ondrel viewer state\n.*?)\\endcode", re.DOTALL)


def state_keys(text):
    return [line.split()[0] for line in text.splitlines() if line and not line.startswith("#")]


def test_state_file_is_saved_on_close_and_restored_at_the_next_start(tmp_path):
    home = fresh(tmp_path, "home")
    state = home / ".remembering-viewer.ondrel"
    first = run_example("state_files", fresh(tmp_path, "first"), keys="A G", home=home)
    saved = state.read_text()
    assert "axisIsDrawn 1" in saved.splitlines() and "gridIsDrawn 0" in saved.splitlines()

    second = run_example("state_files", fresh(tmp_path, "second"), home=home)
    assert state.read_text() == saved, "the second run did not start from the saved state"
    assert ImageChops.difference(first, second).getbbox() is None

    page = (DOCS / "ondrel" / "state-files.md").read_text()
    sample = STATE_SAMPLE.search(page)
    assert sample and state_keys(sample.group(1)) == state_keys(saved)


def test_state_file_page_shows_what_the_first_run_leaves(tmp_path):
    home = fresh(tmp_path, "home")
    run_example("state_files", fresh(tmp_path, "run"), home=home)
    page = (DOCS / "ondrel" / "state-files.md").read_text()
    sample = STATE_SAMPLE.search(page).group(1)
    assert (home / ".remembering-viewer.ondrel").read_text().strip() == sample.strip()
