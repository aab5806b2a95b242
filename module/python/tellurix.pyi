"""Octave engine sessions: statements run in them, NumPy arrays and strings moved in and out."""
import os
from typing import (Any, List, Optional, Sequence, SupportsComplex, SupportsFloat, Tuple,
                    Union)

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

def idle_engines() -> int:
    """How many local engines may wait ready for the next open() (TELLURIX_IDLE_ENGINES, default 1)."""

def set_idle_engines(count: int, /) -> None:
    """Sets that count (0 to 16); 0 ends the spare engines and starts none."""

def warm_up() -> None:
    """Starts the spare engines now (they otherwise start with the second local session)."""


class EngineError(RuntimeError):
    """A statement or call failed in the engine, or a value could not be converted."""
    message: str
    identifier: str

class EngineGone(EngineError):
    """The engine has died or the session is closed."""

class CellRow(list):
    """A 1-by-N cell array: goes back to the engine as a row."""

class CellColumn(list):
    """An N-by-1 cell array: goes back to the engine as a column."""

class Session:
    """An engine session whose values of every class go both ways (see README)."""
    def __init__(self, start: Optional[str] = None) -> None: ...
    def __enter__(self) -> "Session": ...
    def __exit__(self, *exc: object) -> bool: ...
    def close(self) -> None: ...
    @property
    def handle(self) -> int: ...
    @property
    def alive(self) -> bool: ...
    def eval(self, statement: str, /, *, timeout: float | None = None,
             figures: bool = False) -> Optional[List["Picture"]]:
        """Runs the statement; with figures=True returns figures(close=True) after it, the
        timeout covering the drawing too."""
    def figures(self, close: bool = True, *, timeout: float | None = None) -> List["Picture"]:
        """Every open figure as a Picture, lowest number first; closed afterwards if close.
        After timeout seconds the drawing is interrupted and TimeoutError raised."""
    def get(self, name: str, /) -> Any: ...
    def put(self, name: str, value: Any, /) -> None: ...
    def call(self, function: str, /, *args: Any, nargout: int = 1,
             timeout: float | None = None) -> Any: ...
    def __getitem__(self, name: str) -> Any: ...
    def __setitem__(self, name: str, value: Any) -> None: ...
    def __delitem__(self, name: str) -> None: ...
    def __contains__(self, name: object) -> bool: ...

class Picture:
    """A figure drawn by the engine: the bytes of a PNG file and its size in pixels."""
    def __init__(self, png: Union[bytes, bytearray, memoryview], number: Optional[int] = None) -> None: ...
    @property
    def png(self) -> bytes: ...
    @property
    def number(self) -> Optional[int]: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def size(self) -> Tuple[int, int]: ...
    def _repr_png_(self) -> bytes: ...
    def save(self, path: Union[str, bytes, "os.PathLike[str]"]) -> None: ...
