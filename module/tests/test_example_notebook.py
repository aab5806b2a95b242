"""The example notebook in docs/ runs from top to bottom in a real Python kernel (nbclient),
and each step shows what the tour says it does."""
import base64
from pathlib import Path

import nbformat
import numpy as np
import pytest
from nbclient import NotebookClient

from notebook_support import jupyter_dirs  # noqa: F401 (fixture)
from plot_pictures import not_white, rgb, size

NOTEBOOK = Path(__file__).resolve().parents[2] / "docs" / "tellurix-tour.ipynb"


@pytest.fixture(scope="module")
def executed(jupyter_dirs):
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    NotebookClient(notebook, timeout=120, kernel_name="python3").execute()
    return [cell for cell in notebook.cells if cell.cell_type == "code"]


def cell_with(cells, text):
    (cell,) = [c for c in cells if text in c.source]
    return cell


def outputs(cell, kind):
    return [o for o in cell.outputs if o.output_type == kind]


def test_only_the_cell_meant_to_fail_fails(executed):
    failing = [c for c in executed if outputs(c, "error")]
    assert [c.metadata.get("tags") for c in failing] == [["raises-exception"]]
    (error,) = outputs(failing[0], "error")
    assert error.traceback == ["error: 'undefined_name' undefined near line 1, column 5 "
                               "(Octave:undefined-function)"]


def test_results_come_back_to_python(executed):
    (shown,) = outputs(cell_with(executed, "eigenvalues = diag(D)'"), "stream")
    assert shown.text.split() == ["eigenvalues", "=", "5", "2"]
    (check,) = outputs(cell_with(executed, "np.allclose"), "execute_result")
    assert check.data["text/plain"] == "True"
    (summary,) = outputs(next(c for c in executed if c.source == "summary"), "execute_result")
    # NumPy 2 shows its scalars as np.int32(200), NumPy 1 as 200: read the value back.
    shown = eval(summary.data["text/plain"], {"np": np})
    assert list(shown) == ["count", "peak", "name"]
    assert shown["count"] == 200 and 0.99 < shown["peak"] <= 1 and shown["name"] == "waves"


def test_plot_shows_inline_at_its_size(executed):
    (picture,) = outputs(cell_with(executed, "-s 480,320"), "display_data")
    png = base64.b64decode(picture.data["image/png"])
    assert size(png) == (480, 320)
    assert not_white(rgb(png)).mean() > 0.02  # two curves, a legend, a title and a grid


def test_session_goes_on_after_the_error(executed):
    (shown,) = outputs(cell_with(executed, "still here"), "stream")
    assert shown.text == "still here: 200 samples\n"
