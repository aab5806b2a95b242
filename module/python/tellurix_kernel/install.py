"""Installs the kernel's kernelspec where Jupyter looks: for the user (the default), into a Python
environment (--sys-prefix) or under any prefix (--prefix)."""
import argparse
import json
import sys
import tempfile
from pathlib import Path
from typing import Optional

from jupyter_client.kernelspec import KernelSpecManager

KERNEL_NAME = "tellurix-octave"
# The kernelspec as the wheel also ships it, with "python3" for the interpreter Jupyter runs.
SPEC_FILE = Path(__file__).with_name("kernel.json")


def kernel_spec(python: str = sys.executable) -> dict:
    """The kernelspec with the kernel run by the given interpreter (by default this one)."""
    kernel_json = json.loads(SPEC_FILE.read_text())
    kernel_json["argv"][0] = python
    return kernel_json


def install(user: bool = True, prefix: Optional[str] = None, name: str = KERNEL_NAME,
            display_name: Optional[str] = None) -> str:
    """Writes the kernelspec and returns the folder it went to."""
    kernel_json = kernel_spec()
    if display_name:
        kernel_json["display_name"] = display_name
    with tempfile.TemporaryDirectory() as folder:
        (Path(folder) / "kernel.json").write_text(json.dumps(kernel_json, indent=2) + "\n")
        return KernelSpecManager().install_kernel_spec(folder, name, user=prefix is None and user,
                                                       prefix=prefix)


def main(argv) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m tellurix_kernel install",
        description="Installs the Jupyter kernelspec of the tellurix Octave kernel.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--user", action="store_true",
                       help="for the current user (the default)")
    where.add_argument("--sys-prefix", action="store_true",
                       help=f"into this Python environment ({sys.prefix})")
    where.add_argument("--prefix", help="under PREFIX/share/jupyter/kernels")
    parser.add_argument("--name", default=KERNEL_NAME, help=f"the kernel_json's name (default {KERNEL_NAME})")
    parser.add_argument("--display-name", help="the name notebooks show")
    options = parser.parse_args(argv)
    prefix = sys.prefix if options.sys_prefix else options.prefix
    try:
        folder = install(prefix=prefix, name=options.name, display_name=options.display_name)
    except (OSError, ValueError) as error:
        parser.exit(1, f"{parser.prog}: {error}\n")
    print(f"Installed the kernel kernel_json {options.name} in {folder}")
    return 0
