"""The tellurix guide and reference, built by `make docs` (docs/CMakeLists.txt).

autodoc imports the built module, so the reference shows the docstrings help() shows; the
signatures come from the stub file that ships with it. TELLURIX_PYTHON_DIR names the folder
with the built module (build/python).
"""
import os
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
source_root = here.parent.parent
sys.path.insert(0, str(here / "_ext"))

python_dir = os.environ.get("TELLURIX_PYTHON_DIR", "")
if not os.path.isabs(python_dir):
    raise RuntimeError("TELLURIX_PYTHON_DIR must be the absolute path of the folder holding the "
                       "built tellurix module (make docs sets it to build/python)")
sys.path.insert(0, python_dir)

import tellurix  # noqa: E402  (after the path is set)

project = "tellurix"
author = "the tellurix developers"
copyright = "the tellurix developers"
version = release = tellurix.__version__

extensions = ["sphinx.ext.autodoc", "stub_signatures"]
# Docstrings are shown as written, quotes included: the text help() shows.
smartquotes = False
stub_signature_files = {"tellurix": str(source_root / "module" / "python" / "tellurix.pyi")}

autodoc_member_order = "bysource"
autodoc_typehints_format = "short"
autodoc_preserve_defaults = True
add_module_names = False

# Every cross-reference must resolve, except to names of Python, NumPy and the typing of the
# stub, which this site does not document (the build is offline: no intersphinx).
nitpicky = True
nitpick_ignore_regex = [
    (r"py:.*", r"(builtins\.)?(None|bool|int|float|complex|str|bytes|bytearray|memoryview|"
               r"object|list|tuple|dict|type|Any|Optional|Union|List|Tuple|Sequence|Mapping|"
               r"Iterator|SupportsFloat|SupportsComplex)"),
    (r"py:.*", r"(np|npt|numpy|os|sys|typing|distributed|dask|IPython|ipykernel|traitlets)\..*"),
    (r"py:func", r"help"),
    (r"py:.*", r"_[A-Za-z]+"),
    (r"py:.*", r"(RuntimeError|TypeError|KeyError|ValueError|TimeoutError|KeyboardInterrupt|"
               r"BaseException|Exception)"),
]

exclude_patterns = ["_build", "examples"]
templates_path = []
html_theme = "alabaster"
html_theme_options = {
    "description": "Octave engine sessions from Python",
    "fixed_sidebar": True,
    "show_powered_by": False,
}
html_title = f"tellurix {release}"
html_show_sourcelink = False
html_copy_source = False
html_last_updated_fmt = None
