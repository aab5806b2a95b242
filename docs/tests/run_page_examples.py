"""Runs the Python examples of one guide page as doctests and reports every mismatch.

    run_page_examples.py PAGE.rst

Each page runs in a process of its own, in the working directory it is given, so examples
that write files, start sessions or send signals affect nothing else. NumPy 2 prints scalars
as np.float64(2.0); the pages show them as NumPy 1.24 (Debian 12's) does, which NumPy 2 gives
under its legacy print option.
"""
import doctest
import sys

import numpy as np


def main(page: str) -> int:
    if int(np.__version__.split(".")[0]) >= 2:
        np.set_printoptions(legacy="1.25")
    failed, attempted = doctest.testfile(
        page, module_relative=False, report=True, encoding="utf-8",
        optionflags=doctest.ELLIPSIS | doctest.REPORT_NDIFF)
    print(f"{page}: {attempted} examples, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
