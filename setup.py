"""Builds the tellurix package with CMake: the extension, the engine library and the engine
server, installed into the wheel's tree by the CMake component `python`. The extension finds the
library in tellurix.libs/ beside it through its rpath, the library finds the server beside
itself, so nothing needs LD_LIBRARY_PATH."""
import os
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE_DIR = Path(__file__).resolve().parent
# Under build/ with the CMake tree, so `make clean` and .gitignore cover it.
BUILD_BASE = "build/python-package"
# egg_info refuses a base folder that does not exist yet, as in a fresh clone.
(SOURCE_DIR / BUILD_BASE).mkdir(parents=True, exist_ok=True)


def module_version():
    """The module's __version__, as CMake reads it from the header the extension compiles it
    from: the script that does so prints it."""
    script = SOURCE_DIR / "cmake/TellurixVersion.cmake"
    return subprocess.run(["cmake", "-P", str(script)], check=True, capture_output=True,
                          text=True).stdout.strip()


def numpy_requirement():
    """The NumPy a wheel runs with: the major version it is built against. NumPy 1.x and 2.x
    lay their arrays' descriptors out differently, so a build against 1.x does not import under
    2.x; both majors are tested from 1.24 and 2.2."""
    import numpy

    major = int(numpy.__version__.split(".")[0])
    return "numpy>=1.24,<2" if major < 2 else "numpy>=2"


class CMakeBuild(build_ext):
    """Builds the `tellurix` CMake target and installs its package tree where the wheel is made."""

    def build_extension(self, ext):
        cmake_dir = Path(self.build_temp).resolve() / "cmake"
        package_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        self._cmake("-S", SOURCE_DIR, "-B", cmake_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_ONDREL=OFF", "-DBUILD_TESTING=OFF",
                    f"-DPython3_EXECUTABLE={sys.executable}")
        self._cmake("--build", cmake_dir, "--target", "tellurix", "--parallel", jobs)
        self._cmake("--install", cmake_dir, "--component", "python", "--prefix", package_dir)

    @staticmethod
    def _cmake(*args):
        subprocess.run(["cmake", *map(str, args)], check=True)


setup(
    version=module_version(),
    install_requires=[numpy_requirement()],
    # Everything in the package comes from CMake; nothing for setuptools to discover.
    packages=[],
    py_modules=[],
    ext_modules=[Extension("tellurix", sources=[])],
    # The Octave kernel's kernelspec, where Jupyter looks inside the environment the wheel goes to;
    # "python3" in its command is the interpreter Jupyter itself runs under.
    data_files=[("share/jupyter/kernels/tellurix-octave",
                 ["module/python/tellurix_kernel/kernel.json"])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
)
