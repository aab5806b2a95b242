"""What import gives: doc strings, version, exports, and NumPy as a hard requirement."""
import glob
import os
import subprocess
import sys

import pytest

import tellurix

DOCS = {
    "open": "handle open([str]) : Opens a MATLAB engine session\n\nThis function returns a handle to a new MATLAB engine session.\nThe optional 'str' parameter determines how MATLAB is started.\nIf empty or not specified, the session is started by executing\nthe simple command 'matlab'. Other options include specifying\na host name or a verbatim string to use to invoke the MATLAB\nprogram. See the engOpen() documentation in the MATLAB API\nreference for more information.\n",
    "close": "void close(handle) : Closes MATLAB session\n\nThis function closes the MATLAB session whose handle was returned\nby a previous call to open().\n",
    "eval": "void eval(handle, string) : Evaluates string in MATLAB session\n\nThis function evaluates the given string in the MATLAB session\nassociated with the handle. The handle is returned from a previous\ncall to open().\n\nNote that this routine always succeeds without any exceptions unless\nthe handle is invalid, EVEN IF THE STRING EVALUATION FAILED IN THE\nMATLAB WORKSPACE!\n",
    "get": "array get(handle, name) : Gets a matrix from the MATLAB session\n\nThis function extracts the matrix with the given name from a MATLAB\nsession associated with the handle. The handle is the return value from\na previous call to open(). The name parameter must be a string describing\nthe name of a matrix in the MATLAB workspace. On Win32 platforms,\nonly double-precision floating point arrays (real or complex) are supported.\n1-D character strings are supported on UNIX platforms.\n\nOnly 1-dimensional and 2-dimensional arrays are currently supported. Cell\narrays, structure arrays, etc. are not yet supported.\n\nThe return value is a NumPy array with the same shape and elements as the\nMATLAB array.\n",
    "put": "void put(handle, name, array) : Places a matrix into the MATLAB session\n\nThis function places the given array into a MATLAB workspace under the\nname given with the 'name' parameter (which must be a string). The handle\nis a value previously obtained from a call to open().\n\nThe 'array' parameter must be either a NumPy array, list, or tuple\ncontaining real or complex numbers, or a string. The MATLAB array will\nhave the same shape and same values, after conversion to double-precision\nfloating point, if necessary. A string parameter is converted to a MATLAB\nchar-valued array.\n",
}

MODULE_DOC = "Tellurix -- MATLAB Engine Interface\n\n  open  - Open a MATLAB engine session\n  close - Close a MATLAB engine session\n  eval  - Evaluates a string in the MATLAB session\n  get   - Gets a matrix from the MATLAB session\n  put   - Places a matrix into the MATLAB session\n\nThe NumPy Numeric package must be installed for this module to be used.\n"


@pytest.mark.parametrize("name", sorted(DOCS))
def test_function_doc_string(name):
    function = getattr(tellurix, name)
    assert function.__doc__ == DOCS[name]
    assert function.__name__ == name


def test_module_doc_string_and_version():
    assert tellurix.__doc__ == MODULE_DOC
    assert tellurix.__version__ == "1.1"


def test_public_names_are_the_five_functions_the_idle_engine_calls_and_the_session_types():
    public = {n for n in dir(tellurix) if not n.startswith("_")}
    assert public == set(DOCS) | {"Session", "EngineError", "EngineGone", "CellRow", "CellColumn",
                                  "Picture", "idle_engines", "set_idle_engines", "warm_up"}


def test_only_the_init_function_is_exported():
    library = glob.glob(os.path.join(os.path.dirname(tellurix.__file__), "tellurix*.so"))
    assert len(library) == 1
    symbols = subprocess.run(["nm", "-D", "--defined-only", library[0]], check=True,
                             capture_output=True, text=True).stdout.split("\n")
    exported = [line.split()[-1] for line in symbols if line.strip()]
    assert exported == ["PyInit_tellurix"]


def test_import_without_numpy_fails_with_numpys_import_error():
    # Without the system's package folders NumPy cannot be found, as if not installed.
    script = ("import sys; sys.path = [p for p in sys.path if 'packages' not in p]\n"
              "try:\n    import tellurix\n"
              "except ImportError as error:\n    print(type(error).__name__, error)\n"
              "else:\n    print('imported')\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            env=os.environ, check=True)
    assert result.stdout.startswith("ModuleNotFoundError No module named 'numpy")


# Public calls that the C headers spell with a leading underscore: Py_None, Py_True and
# Py_False, Py_DECREF's deallocation, and the _SizeT forms PY_SSIZE_T_CLEAN gives the
# argument functions.
PUBLIC_SPELLINGS = {"_Py_NoneStruct", "_Py_TrueStruct", "_Py_FalseStruct", "_Py_Dealloc",
                    "_Py_NotImplementedStruct"}


def test_the_module_uses_no_private_python_api():
    # Python removes private calls between versions (_PyLong_AsInt went in 3.13): the module
    # must build on the Python of every current distribution.
    listing = subprocess.run(["nm", "-D", "--undefined-only", tellurix.__file__],
                             capture_output=True, text=True, check=True).stdout
    imported = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    private = sorted(name for name in imported
                     if name.startswith("_Py") and name not in PUBLIC_SPELLINGS
                     and not name.endswith("_SizeT"))
    assert private == []
