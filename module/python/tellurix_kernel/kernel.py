"""The kernel: ipykernel's Kernel with every cell run in one tellurix session.

What a cell prints reaches sys.stdout as Octave prints it; ipykernel's stream there sends it
to the notebook on a short timer, so a long cell shows its progress. The figures a cell draws
follow as PNG display data, and a failure becomes an error reply carrying Octave's
identifier, after which the next cell runs as usual.
"""
import base64
import io
import sys

from ipykernel.kernelbase import Kernel

import tellurix

from . import syntax
from .session_cells import drawn_figures, error_line, start_session

LANGUAGE_INFO = {
    "name": "octave",
    "mimetype": "text/x-octave",
    "file_extension": ".m",
    "codemirror_mode": "octave",
    "pygments_lexer": "octave",
}


class OctaveKernel(Kernel):
    """A Jupyter kernel for Octave: every cell of a notebook runs in one tellurix session."""

    implementation = "tellurix_kernel"
    implementation_version = tellurix.__version__
    language = "octave"
    help_links = [{"text": "GNU Octave documentation",
                   "url": "https://docs.octave.org/latest/"}]

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self._session = None
        self._octave_version = ""
        # Started now so the first cell does not wait for it; a failure shows with that cell.
        try:
            self._live_session()
        except tellurix.EngineError as error:
            self.log.error("the Octave session did not start: %s", error)

    @property
    def language_info(self):
        return dict(LANGUAGE_INFO, version=self._octave_version)

    @property
    def banner(self):
        return f"GNU Octave {self._octave_version} in a tellurix {tellurix.__version__} session"

    def _live_session(self) -> tellurix.Session:
        """The kernel's session, started again if the last one ended (after a Ctrl-C its
        engine did not answer); the workspace starts empty then, and the cell says so."""
        if self._session is not None and self._session.alive:
            return self._session
        ended = self._session is not None
        self._session = None
        session = start_session()
        if ended:
            print("The Octave session had ended; its workspace is lost. A new session is running.",
                  file=sys.stderr)
        self._octave_version = str(session.call("version"))
        self._session = session
        return session

    def set_parent(self, ident, parent, channel="shell"):
        super().set_parent(ident, parent, channel)
        # Output written while a request runs belongs to that request.
        if channel == "shell":
            for stream in (sys.stdout, sys.stderr):
                if hasattr(stream, "set_parent"):
                    stream.set_parent(parent)

    def do_execute(self, code, silent, store_history=True, user_expressions=None,
                   allow_stdin=False, *, cell_id=None):
        saved_stdout = sys.stdout
        if silent:
            sys.stdout = io.StringIO()
        try:
            reply = self._run_cell(code, silent)
        finally:
            sys.stdout = saved_stdout
        reply["execution_count"] = self.execution_count
        if reply["status"] == "ok":
            reply.update(payload=[], user_expressions=self._expressions(user_expressions or {}))
        elif not silent:
            self.send_response(self.iopub_socket, "error",
                               {k: reply[k] for k in ("ename", "evalue", "traceback")})
        return reply

    def _run_cell(self, code, silent):
        try:
            session = self._live_session()
            reply = evaluate(session, code)
            if not silent and session.alive:
                try:
                    self._show_figures(session)  # also what a failing cell drew before it failed
                except tellurix.EngineError as error:  # told once, here: the figures are closed
                    if reply["status"] == "ok":
                        return evaluate_failure(error)
                    print(error_line(error), file=sys.stderr)
            return reply
        except KeyboardInterrupt:
            kept = self._session is not None and self._session.alive
            return failure("KeyboardInterrupt", "interrupted",
                           "The statement was interrupted; the workspace is kept." if kept else
                           "The engine did not answer the interrupt and was ended; the next "
                           "cell starts a new session.")
        except tellurix.EngineError as error:  # the session could not start
            return failure(type(error).__name__, str(error), f"{type(error).__name__}: {error}")

    def _show_figures(self, session):
        for picture in drawn_figures(session):
            width, height = picture.size
            self.send_response(self.iopub_socket, "display_data", {
                "data": {"image/png": base64.b64encode(picture.png).decode("ascii"),
                         "text/plain": f"<Figure {picture.number}: {width}x{height}>"},
                "metadata": {"image/png": {"width": width, "height": height}},
            })

    def _expressions(self, expressions):
        """Each expression's value as Octave shows it, as execute replies carry them."""
        results = {}
        for name, expression in expressions.items():
            try:
                shown = self._session.call("evalc", f"disp({expression})")
                results[name] = {"status": "ok", "data": {"text/plain": str(shown).rstrip("\n")},
                                 "metadata": {}}
            except tellurix.EngineError as error:
                results[name] = failure(error.identifier or "error", error.message,
                                        error_line(error))
        return results

    def do_complete(self, code, cursor_pos):
        cursor_pos = len(code) if cursor_pos is None else cursor_pos
        typed = syntax.name_before(code, cursor_pos)
        matches = []
        if typed:
            try:
                found = self._live_session().call("completion_matches", typed)
            except tellurix.EngineError:
                found = []
            # One match comes back as a str, several as an array of rows.
            for match in [found] if isinstance(found, str) else list(found):
                match = match.rstrip()
                if match and match not in matches:
                    matches.append(match)
        return {"status": "ok", "matches": matches, "cursor_start": cursor_pos - len(typed),
                "cursor_end": cursor_pos, "metadata": {}}

    def do_inspect(self, code, cursor_pos, detail_level=0, omit_sections=()):
        cursor_pos = len(code) if cursor_pos is None else cursor_pos
        name = syntax.name_at(code, cursor_pos)
        text = None
        if name:
            try:
                text = str(self._live_session().call("evalc", f"help {name}"))
            except tellurix.EngineError:
                pass  # help knows nothing of it
        return {"status": "ok", "found": bool(text), "metadata": {},
                "data": {"text/plain": text} if text else {}}

    def do_is_complete(self, code):
        status, indent = syntax.completeness(code)
        return {"status": status, "indent": indent} if status == "incomplete" else {"status": status}

    def do_shutdown(self, restart):
        if self._session is not None:
            self._session.close()
            self._session = None
        return {"status": "ok", "restart": restart}


def evaluate(session, code):
    """Runs the cell; the reply content for its outcome."""
    try:
        session.eval(code)
    except tellurix.EngineGone as error:
        return failure("EngineGone", error.message,
                       f"{error_line(error)}\nThe next cell starts a new session.")
    except tellurix.EngineError as error:
        return evaluate_failure(error)
    return {"status": "ok"}


def evaluate_failure(error):
    """The reply content for Octave's error."""
    return failure(error.identifier or "error", error.message.rstrip("\n"), error_line(error))


def failure(name, value, text):
    """An error reply's content; the traceback is the text the notebook shows."""
    return {"status": "error", "ename": name, "evalue": value, "traceback": text.split("\n")}
