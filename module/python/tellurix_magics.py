"""IPython magics on a tellurix session: Octave code in a Python notebook or shell.

    %load_ext tellurix_magics
    %octave x = linspace(0, 1, 5);                  # a line of Octave
    %%octave -i A,n -o B -s 400,300                 # a cell: A and n in, B back out
    B = A .^ n;
    plot(B);

One engine session serves each IPython shell, started at the first magic. `-i a,b` puts those
Python variables into the workspace and `-o c,d` brings those Octave variables back into the
user's namespace, both by the Session's value rules; `-s W,H` is the size in pixels of the
figures the cell draws, which appear after it. Output shows as it is printed. A failing
statement shows Octave's message and identifier in one line; Ctrl-C (or a kernel interrupt)
stops the statement and keeps the session.
"""
import re
import sys
from typing import Dict, List, Optional, Tuple

from IPython.core.error import UsageError
from IPython.core.magic import Magics, line_cell_magic, magics_class, needs_local_scope
from IPython.display import display

import tellurix
from tellurix_kernel.session_cells import drawn_figures, error_line, start_session

__all__ = ["OctaveMagics", "OctaveError", "OctaveInterrupt", "load_ipython_extension",
           "unload_ipython_extension"]

# Options lead the magic's line; what follows on a line magic is Octave code, kept verbatim
# (quotes and all), so no shell-like splitting of the whole line.
OPTION = re.compile(r"\s*(-i|--input|-o|--output|-s|--size)(?:\s+|=)(\S+)")
NAMES = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(?:,[A-Za-z_][A-Za-z0-9_]*)*")
SIZE = re.compile(r"([1-9][0-9]*),([1-9][0-9]*)")


class OctaveError(tellurix.EngineError):
    """A failing Octave statement, shown by IPython as Octave's message in one line."""

    def __init__(self, error: tellurix.EngineError):
        super().__init__(error.message)
        self.message, self.identifier = error.message, error.identifier

    def _render_traceback_(self) -> List[str]:
        return [error_line(self)]


class OctaveInterrupt(KeyboardInterrupt):
    """Ctrl-C stopped the statement; shown in one line, whether the session was kept."""

    def __init__(self, kept: bool):
        super().__init__()
        self.kept = kept

    def _render_traceback_(self) -> List[str]:
        return ["KeyboardInterrupt: the Octave statement was interrupted; " +
                ("the session and its workspace are kept" if self.kept else
                 "the engine did not answer and was ended, the next %octave starts a new session")]


def parse_options(line: str) -> Tuple[Dict[str, List[str]], Optional[Tuple[int, int]], str]:
    """({"input": names, "output": names}, figure size or None, the code after the options)."""
    names: Dict[str, List[str]] = {"input": [], "output": []}
    size = None
    at = 0
    while True:
        option = OPTION.match(line, at)
        if option is None:
            break
        flag, value = option.groups()
        if flag in ("-s", "--size"):
            found = SIZE.fullmatch(value)
            if found is None:
                raise UsageError(f"{flag} takes the figure size as W,H in pixels, not {value!r}")
            size = (int(found.group(1)), int(found.group(2)))
        else:
            if NAMES.fullmatch(value) is None:
                raise UsageError(f"{flag} takes variable names separated by commas, not {value!r}")
            names["input" if flag in ("-i", "--input") else "output"] += value.split(",")
        at = option.end()
    return names, size, line[at:].strip()


@magics_class
class OctaveMagics(Magics):
    """%octave and %%octave on this shell's session."""

    def __init__(self, shell):
        super().__init__(shell)
        self._session: Optional[tellurix.Session] = None

    @property
    def session(self) -> tellurix.Session:
        """The shell's session, started at first use and again if it has ended."""
        if self._session is None or not self._session.alive:
            if self._session is not None:
                print("The Octave session had ended; its workspace is lost. A new session is "
                      "running.", file=sys.stderr)
            self._session = start_session()
        return self._session

    def close(self) -> None:
        if self._session is not None:
            self._session.close()
            self._session = None

    @needs_local_scope
    @line_cell_magic
    def octave(self, line, cell=None, local_ns=None):
        """Runs Octave code in this shell's tellurix session.

        %octave [-i a,b] [-o c,d] [-s W,H] code
        %%octave [-i a,b] [-o c,d] [-s W,H]

        -i names: Python variables put into the workspace before the code runs
        -o names: Octave variables got back into the namespace after it ran
        -s W,H:   the size in pixels of the figures the code draws (they show after it)
        """
        names, size, code = parse_options(line)
        if cell is not None:
            if code:
                raise UsageError(f"%%octave takes only options on its line, not {code!r}")
            code = cell
        session = self.session
        self._put_inputs(session, names["input"], local_ns)
        self._run(session, code, size)
        for name in names["output"]:
            try:
                self.shell.user_ns[name] = session[name]
            except KeyError:
                raise UsageError(f"-o {name}: no such Octave variable") from None
            except tellurix.EngineError as error:
                raise OctaveError(error) from None

    def _put_inputs(self, session, names, local_ns):
        scopes = [local_ns or {}, self.shell.user_ns]
        for name in names:
            scope = next((s for s in scopes if name in s), None)
            if scope is None:
                raise UsageError(f"-i {name}: no such Python variable")
            try:
                session[name] = scope[name]
            except tellurix.EngineGone as error:
                raise OctaveError(error) from None
            except (TypeError, ValueError, tellurix.EngineError) as error:
                # A value or name the workspace cannot take: a keyword, a key that is no
                # field name, a list that holds itself.
                raise UsageError(f"-i {name}: {error}") from None

    def _run(self, session, code, size):
        restore = None
        if size is not None:
            restore = session.call("get", 0.0, "defaultfigureposition")
            session.call("set", 0.0, "defaultfigureposition", [0.0, 0.0, *map(float, size)],
                         nargout=0)
        try:
            session.eval(code)
        except KeyboardInterrupt:
            raise OctaveInterrupt(session.alive) from None
        except tellurix.EngineError as error:  # EngineGone too: the next %octave starts anew
            failure = OctaveError(error)
        else:
            failure = None
        finally:
            if restore is not None and session.alive:
                session.call("set", 0.0, "defaultfigureposition", restore, nargout=0)
        # What a failing cell drew before it failed shows too (an interrupted cell's figures
        # wait for the next cell rather than hold up the interrupt).
        if session.alive:
            try:
                pictures = drawn_figures(session)
            except tellurix.EngineError as error:  # the figures are closed: told once, here
                pictures = []
                if failure is None:
                    failure = OctaveError(error)
                else:
                    print(error_line(error), file=sys.stderr)
            for picture in pictures:
                display(picture)
        if failure is not None:
            raise failure

def load_ipython_extension(shell) -> None:
    """Gives the shell %octave and %%octave; the session starts at their first use."""
    shell.register_magics(OctaveMagics(shell))


def unload_ipython_extension(shell) -> None:
    """Ends the shell's session; loading the extension again starts a new one."""
    magics = shell.magics_manager.registry.pop("OctaveMagics", None)
    if magics is not None:
        magics.close()
        for kind in ("line", "cell"):
            shell.magics_manager.magics[kind].pop("octave", None)
