"""The installable package: a wheel built from this checkout, installed into a fresh virtual
environment, works from any directory with no configuration and uninstalls without a trace."""
import ast
import json
import os
import subprocess
import sys
import sysconfig
import zipfile
from pathlib import Path

import numpy
import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
EXTENSION = "tellurix" + sysconfig.get_config_var("EXT_SUFFIX")
KERNEL_FILES = {f"tellurix_kernel/{name}" for name in (
    "__init__.py", "__main__.py", "kernel.py", "session_cells.py", "syntax.py", "install.py",
    "kernel.json")}
PACKAGE_FILES = {EXTENSION, "tellurix.pyi", "tellurix_dask.py", "tellurix_magics.py",
                 "tellurix.libs/libtellurix_engine.so", "tellurix.libs/tellurix-engine-server",
                 *KERNEL_FILES}
# The kernelspec goes to the environment's share/jupyter/kernels, where Jupyter finds it.
KERNEL_SPEC = "share/jupyter/kernels/tellurix-octave/kernel.json"


def gnuplot_text_copy():
    """The escaping copy of Octave's gnuplot toolkit the server draws through, beside it."""
    toolkit = Path(subprocess.run(["octave-config", "-p", "FCNFILEDIR"], capture_output=True,
                                  text=True, check=True).stdout.strip()) / "plot" / "util"
    folder = "tellurix.libs/tellurix-gnuplot/"
    return ({folder + "__gnuplot_drawnow__.m", folder + "octave-version",
             folder + "private/__gnuplot_quoted_text__.m"} |
            {folder + "private/" + p.name for p in (toolkit / "private").glob("*.m")})


PACKAGE_FILES |= gnuplot_text_copy()


def run(*command, cwd=None, **variables):
    """Runs a command with none of this build tree's paths in its environment, and the
    given variables set."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env.update(variables)
    result = subprocess.run([str(c) for c in command], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True)
    assert result.returncode == 0, f"{command} failed:\n{result.stdout}\n{result.stderr}"
    return result.stdout


class VirtualEnvironment:
    """A fresh venv that sees Debian's site packages (for NumPy), as a user would make one."""

    def __init__(self, path):
        run(sys.executable, "-m", "venv", "--system-site-packages", path)
        self.path = path
        self.python = path / "bin" / "python"
        self.site_packages = Path(run(self.python, "-c", "import sysconfig; "
                                      "print(sysconfig.get_paths()['purelib'])").strip())

    def pip(self, *args):
        return run(self.python, "-m", "pip", "--no-input", "--disable-pip-version-check", *args)

    def files(self):
        return {str(p.relative_to(self.site_packages)) for p in self.site_packages.rglob("*")}


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    out_dir = tmp_path_factory.mktemp("dist")
    run(sys.executable, "-P", "-m", "build", "--wheel", "--no-isolation", "--outdir", out_dir,
        cwd=SOURCE_DIR)
    (built,) = out_dir.glob("tellurix-*.whl")
    return built


@pytest.fixture(scope="module")
def installed(tmp_path_factory, wheel):
    venv = VirtualEnvironment(tmp_path_factory.mktemp("venv"))
    venv.pip("install", "--no-index", wheel)
    return venv


def test_wheel_holds_the_extension_its_engine_and_the_stubs(wheel):
    names = set(zipfile.ZipFile(wheel).namelist())
    data = {n.split(".data/data/", 1)[1] for n in names if ".data/data/" in n}
    assert {n for n in names if ".dist-info/" not in n and ".data/" not in n} == PACKAGE_FILES
    assert data == {KERNEL_SPEC}


def test_session_from_an_empty_directory(installed, tmp_path):
    script = """
import json, os, numpy as np, tellurix
h = tellurix.open()
tellurix.put(h, "A", np.array([[1.0, 2.0], [3.0, 4.0]]))
tellurix.put(h, "s", "text")
tellurix.eval(h, "B = A.' * 2 + 1i; pid = getpid();")
B, s, pid = tellurix.get(h, "B"), tellurix.get(h, "s"), int(tellurix.get(h, "pid"))
server = os.readlink(f"/proc/{pid}/exe")
tellurix.close(h)
print(json.dumps({"module": tellurix.__file__, "server": server, "s": s,
                  "B": [[[z.real, z.imag] for z in row] for row in B.tolist()]}))
"""
    found = json.loads(run(installed.python, "-c", script, cwd=tmp_path))
    assert found["module"] == str(installed.site_packages / EXTENSION)
    assert found["server"] == str(installed.site_packages / "tellurix.libs/tellurix-engine-server")
    assert found["s"] == "text"
    assert found["B"] == [[[2.0, 1.0], [6.0, 1.0]], [[4.0, 1.0], [8.0, 1.0]]]


def test_metadata_names_version_and_requirements(installed, tmp_path):
    script = """
import json, importlib.metadata as m, tellurix
meta = m.metadata("tellurix")
print(json.dumps({"version": tellurix.__version__, "meta": {k: meta.get_all(k) for k in
    ("Name", "Version", "Summary", "License", "Requires-Dist", "Requires-Python",
     "Provides-Extra")}}))
"""
    found = json.loads(run(installed.python, "-c", script, cwd=tmp_path))
    meta = found["meta"]
    assert meta["Name"] == ["tellurix"]
    assert meta["Version"] == [found["version"]]
    assert meta["Summary"] and meta["License"]
    requirements = {r.replace(" ", "").replace("'", '"') for r in meta["Requires-Dist"]}
    # NumPy 1.x and 2.x lay arrays out differently: a wheel runs with the major it was built on.
    numpy_ranges = [set(r[len("numpy"):].strip("()").split(",")) for r in requirements
                    if r.startswith("numpy") and ";" not in r]
    built_on_numpy_2 = int(numpy.__version__.split(".")[0]) >= 2
    assert numpy_ranges == [{">=2"} if built_on_numpy_2 else {">=1.24", "<2"}]
    assert meta["Requires-Python"] == [">=3.11"]
    assert 'scipy;extra=="sparse"' in requirements
    assert "sparse" in meta["Provides-Extra"]


PUBLIC_NAMES = """
import json, tellurix
def public(names): return sorted(n for n in names if not n.startswith("_"))
print(json.dumps({"module": public(dir(tellurix)),
                  "classes": {n: public(vars(c)) for n, c in vars(tellurix).items()
                              if isinstance(c, type)}}))
"""


def stub_members(body):
    """Public functions, methods, properties and classes a stub body declares."""
    return {node.name for node in body if isinstance(node, (ast.FunctionDef, ast.ClassDef))
            and not node.name.startswith("_")}


def test_stubs_declare_every_public_name_of_the_module(installed, tmp_path):
    found = json.loads(run(installed.python, "-c", PUBLIC_NAMES, cwd=tmp_path))
    stubs = ast.parse((installed.site_packages / "tellurix.pyi").read_text())
    annotated = {node.target.id for node in stubs.body if isinstance(node, ast.AnnAssign)}
    assert stub_members(stubs.body) == set(found["module"])
    assert "__version__" in annotated
    # Each type's own methods and properties, so a method added to Session needs its stub too.
    for node in stubs.body:
        if isinstance(node, ast.ClassDef):
            assert stub_members(node.body) == set(found["classes"][node.name]), node.name


def test_uninstall_leaves_nothing_behind(wheel, tmp_path):
    venv = VirtualEnvironment(tmp_path / "venv")
    before = venv.files()
    venv.pip("install", "--no-index", wheel)
    assert PACKAGE_FILES <= venv.files()
    assert (venv.path / KERNEL_SPEC).is_file()
    venv.pip("uninstall", "--yes", "tellurix")
    assert venv.files() == before
    assert not (venv.path / KERNEL_SPEC).exists()


NOTEBOOK_SCRIPT = """
import json, os, tellurix_magics
from jupyter_client.kernelspec import KernelSpecManager
from jupyter_client.manager import start_new_kernel
kernelspec = KernelSpecManager().get_kernel_spec("tellurix-octave")
manager, client = start_new_kernel(kernel_name="tellurix-octave", startup_timeout=90)
printed = []
def keep(message):
    if message["msg_type"] == "stream":
        printed.append(message["content"]["text"])
try:
    reply = client.execute_interactive("printf('%d %d', 6 * 7, getpid())", output_hook=keep,
                                       timeout=60)
    answer, pid = "".join(printed).split()
    server = os.readlink(f"/proc/{pid}/exe")
finally:
    client.stop_channels()
    manager.shutdown_kernel()
print(json.dumps({"kernelspec": kernelspec.resource_dir, "magics": tellurix_magics.__file__,
                  "status": reply["content"]["status"], "answer": answer, "server": server}))
"""


def test_kernel_spec_from_the_wheel_runs_cells_in_its_own_engine(installed, tmp_path):
    jupyter = {variable: str(tmp_path / variable.lower()) for variable in
               ("JUPYTER_DATA_DIR", "JUPYTER_RUNTIME_DIR", "JUPYTER_CONFIG_DIR", "IPYTHONDIR")}
    found = json.loads(run(installed.python, "-c", NOTEBOOK_SCRIPT, cwd=tmp_path, **jupyter))
    assert found["kernelspec"] == str(installed.path / Path(KERNEL_SPEC).parent)
    assert found["magics"] == str(installed.site_packages / "tellurix_magics.py")
    assert (found["status"], found["answer"]) == ("ok", "42")
    assert found["server"] == str(installed.site_packages / "tellurix.libs/tellurix-engine-server")
