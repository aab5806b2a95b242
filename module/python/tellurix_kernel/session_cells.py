"""What a notebook cell needs of a tellurix session, for the kernel and the IPython magics
alike: the session's start, the figures a cell drew, and a failure told in one line."""
from typing import List

import tellurix


def start_session() -> tellurix.Session:
    """The one place notebook sessions are started. A spare engine is kept ready after it,
    so the session started again when this one ends (a Ctrl-C it did not answer) is warm."""
    session = tellurix.Session()
    tellurix.warm_up()
    return session


def drawn_figures(session: tellurix.Session) -> List[tellurix.Picture]:
    """The open figures as pictures, closed once drawn: what a cell shows after it runs.
    When one cannot be drawn they are all closed and the EngineError raised.

    Drawing is asked for only when a figure is open: the look costs a tenth of a
    millisecond, drawing nothing several."""
    handles = session.call("__go_figure_handles__", True)
    if handles.size == 0:
        return []
    try:
        return session.figures(close=True)
    except tellurix.EngineGone:
        raise
    except tellurix.EngineError:
        # A failed drawing leaves every figure open: closed here, or each later cell would
        # fail on the same figure. The caller reports the failure, once.
        session.call("delete", handles, nargout=0)
        raise


def error_line(error: tellurix.EngineError) -> str:
    """Octave's own form of the message, with the identifier a program would test."""
    message = error.message.rstrip("\n")
    return f"error: {message} ({error.identifier})" if error.identifier else f"error: {message}"
