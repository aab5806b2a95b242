"""Octave work on a Dask cluster: each worker keeps one tellurix session for its lifetime.

    from dask.distributed import Client
    import tellurix_dask

    client = Client(cluster)                  # any cluster Dask already runs
    tellurix_dask.register(client)            # every worker, now and later, opens a session
    futures = client.map(tellurix_dask.evaluate, statements, inputs, outputs="y")

A worker plugin opens the session when the worker starts and closes it when the worker stops;
tasks reach it through session() or evaluate(). The engine also exits on its own if a worker
process dies without closing it, because its input closes. Each worker also warms up an idle
engine (tellurix.warm_up()), so a session it opens later, to replace one that ended, starts in
milliseconds; TELLURIX_IDLE_ENGINES=0 in the workers' environment turns that off.
"""
import re
import threading
from contextlib import contextmanager
from typing import Any, Iterator, Mapping, Sequence, Tuple, Union

from distributed import WorkerPlugin, get_worker

import tellurix

__all__ = ["register", "session", "evaluate", "SessionPlugin"]

PLUGIN_NAME = "tellurix-session"
# Output names go into a `clear` statement, so only plain identifiers are let through.
OCTAVE_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class SessionPlugin(WorkerPlugin):
    """Opens the worker's session at set-up and closes it at teardown."""

    name = PLUGIN_NAME

    def __init__(self, start: str = ""):
        # Only the start string travels to the workers; the session and lock are made there.
        self.start = start

    def setup(self, worker) -> None:
        self._lock = threading.Lock()
        self._holder = None  # the thread whose task has the session
        self._session = tellurix.Session(self.start)
        if not self.start:
            tellurix.warm_up()  # only the bundled local server is kept ready

    def teardown(self, worker) -> None:
        # Waits for a task still using the session, so close never cuts a statement short.
        with self._lock:
            if self._session is not None:
                self._session.close()
                self._session = None

    @contextmanager
    def borrow(self) -> Iterator[tellurix.Session]:
        if self._holder == threading.get_ident():
            # The lock is this very task's: waiting for it would wait for ever.
            raise RuntimeError("this task already has the worker's tellurix session: use the "
                               "one session() gave instead of asking again")
        with self._lock:
            if self._session is None:
                raise RuntimeError("this worker's tellurix session is closed")
            if not self._session.alive:
                # An earlier task ended the engine (exit, a crash): this one gets a new one.
                self._session.close()
                self._session = tellurix.Session(self.start)
            self._holder = threading.get_ident()
            try:
                yield self._session
            finally:
                self._holder = None


def register(client, start: str = "") -> None:
    """Gives every worker of the client's cluster a session started from `start` (see tellurix.open)."""
    # register_plugin from Dask 2023.9 on; register_worker_plugin before (deprecated since).
    register_plugin = getattr(client, "register_plugin", client.register_worker_plugin)
    register_plugin(SessionPlugin(start), name=PLUGIN_NAME)


@contextmanager
def _borrowed(worker=None) -> Iterator[tellurix.Session]:
    try:
        # Dask finds the worker of a task; a function run by client.run is given it instead
        # (since Dask 2023, get_worker() answers only inside a task).
        plugin = (worker if worker is not None else get_worker()).plugins[PLUGIN_NAME]
    except (ValueError, KeyError):
        raise RuntimeError("no tellurix session here: call tellurix_dask.register(client) and "
                           "use session() inside a task") from None
    with plugin.borrow() as borrowed:
        yield borrowed


@contextmanager
def session() -> Iterator[int]:
    """The current worker's session handle, for this task alone while the block runs.

    A worker with several threads runs several tasks at once; the session serves one at a time.
    Asking again inside the block raises RuntimeError. A session whose engine an earlier task
    ended is replaced by a new one.
    """
    with _borrowed() as borrowed:
        yield borrowed.handle


def evaluate(statement: str, inputs: Mapping[str, Any],
             outputs: Union[str, Sequence[str]], *,
             dask_worker=None) -> Union[Any, Tuple[Any, ...]]:
    """Puts the inputs, runs the statement and gets the outputs in this worker's session.

    Values go both ways as a tellurix.Session moves them, every class kept (int32 stays int32,
    cells and structs arrive whole). One output name gives its value, a sequence of names a
    tuple. A failing statement raises its EngineError; one that ends the engine raises
    EngineGone, and the next task gets a new session. The outputs are cleared first, so
    nothing an earlier task left is returned. It also runs on every worker at once through
    client.run, which passes the worker as dask_worker.
    """
    names = (outputs,) if isinstance(outputs, str) else tuple(outputs)
    for name in names:
        if not OCTAVE_NAME.fullmatch(name):
            raise ValueError(f"not an Octave variable name: {name!r}")
    with _borrowed(dask_worker) as borrowed:
        for name, value in inputs.items():
            borrowed[name] = value
        if names:
            borrowed.call("clear", *names, nargout=0)
        borrowed.eval(statement)
        if not borrowed.alive:
            gone = tellurix.EngineGone("the statement ended the engine")
            gone.message, gone.identifier = gone.args[0], ""
            raise gone
        values = tuple(borrowed[name] for name in names)
    return values[0] if isinstance(outputs, str) else values
