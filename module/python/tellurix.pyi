"""Octave engine sessions: statements run in them, NumPy arrays and strings moved in and out."""
from typing import Sequence, SupportsComplex, SupportsFloat, Union

import numpy as np
import numpy.typing as npt

__version__: str

# What put accepts: an array of any numeric type, a (nested) list or tuple of numbers, a number,
# or text (str as UTF-8, bytes as they are).
_Number = Union[SupportsFloat, SupportsComplex]
_Matrix = Union[npt.NDArray[np.number], npt.NDArray[np.bool_], _Number, Sequence[_Number],
                Sequence[Sequence[_Number]]]

def open(start: str = ..., /) -> int:
    """Starts an engine session and returns its handle: "" the bundled server, a bare host name
    the server on that host over ssh, anything else a command line speaking the protocol."""

def close(handle: int, /) -> None:
    """Ends the session; the handle is invalid afterwards."""

def eval(handle: int, statement: str, /) -> None:
    """Runs a statement; its output goes to sys.stdout, a failure's message to sys.stderr."""

def get(handle: int, name: str, /) -> Union[npt.NDArray[np.float64], npt.NDArray[np.complex128], str]:
    """A real or complex double matrix as an array (a row or column as 1-D), a char array as str."""

def put(handle: int, name: str, value: Union[_Matrix, str, bytes], /) -> None:
    """Stores the value in the workspace as a double matrix, or as a char array for text."""
