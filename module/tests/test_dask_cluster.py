"""Octave work fanned out on a Dask cluster: one session per worker, results as the serial loop."""
import numpy as np
import pytest
from distributed import Client, LocalCluster

import tellurix
import tellurix_dask
from conftest import process_running, wait_until_gone
from session_support import assert_same

STATEMENT = "y = inv(x) * x.' + trace(x); server = getpid();"
INPUTS = [np.array([[i + 1.0, 2.0, 0.5], [1.0, -i, 3.0], [i / 7.0, 1.0, 4.0]]) for i in range(40)]


def serial_results():
    handle = tellurix.open()
    try:
        results = []
        for x in INPUTS:
            tellurix.put(handle, "x", x)
            tellurix.eval(handle, STATEMENT)
            results.append(tellurix.get(handle, "y"))
        return results
    finally:
        tellurix.close(handle)


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=":0") as cluster, Client(cluster) as client:
        tellurix_dask.register(client)
        yield client


def test_map_matches_the_serial_loop_on_one_session_per_worker(client):
    futures = client.map(tellurix_dask.evaluate, [STATEMENT] * len(INPUTS),
                         [{"x": x} for x in INPUTS], outputs=("y", "server"), pure=False)
    results = client.gather(futures)
    expected = serial_results()
    for (y, _), want in zip(results, expected):
        np.testing.assert_array_equal(y, want)
    # Every task ran in one of the workers' long-lived sessions, not in a session of its own.
    servers = {int(server) for _, server in results}
    assert 1 <= len(servers) <= 2
    assert all(process_running(pid) for pid in servers)


@pytest.mark.parametrize("statement, outputs, error, text", [
    # A failing statement leaves no stale output behind to be returned as its result.
    ("y = undefined_function_here(x);", "y", RuntimeError, ""),
    ("y = x;", "y; exit", ValueError, "not an Octave variable name"),
])
def test_failing_task_raises_on_the_client(client, statement, outputs, error, text):
    # Both tasks on one worker, so the first leaves a `y` in the session the second uses.
    worker = sorted(client.scheduler_info()["workers"])[0]
    client.submit(tellurix_dask.evaluate, "y = 1;", {}, "y", workers=[worker], pure=False).result()
    future = client.submit(tellurix_dask.evaluate, statement, {"x": 2.0}, outputs,
                           workers=[worker], pure=False)
    with pytest.raises(error, match=text):
        future.result()


def test_session_outside_a_worker_is_refused():
    with pytest.raises(RuntimeError, match="register"):
        with tellurix_dask.session():
            pass


def test_closing_the_cluster_ends_every_engine():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=":0") as cluster, Client(cluster) as client:
        tellurix_dask.register(client)
        answers = client.run(tellurix_dask.evaluate, "server = getpid();", {}, "server")
        servers = {int(pid) for pid in answers.values()}
        assert len(servers) == 2 and all(process_running(pid) for pid in servers)
    assert wait_until_gone(servers) == []


def on_one_worker(client, function, *args, **kwargs):
    """Runs a task on the first worker and gives its future."""
    worker = sorted(client.scheduler_info()["workers"])[0]
    return client.submit(function, *args, workers=[worker], pure=False, **kwargs)


# A statement that fails after assigning its output: its error reaches the client, never the
# value it left half made.
@pytest.mark.parametrize("statement, outputs", [
    ("y = 1; error('my:id', 'boom');", "y"),
    ("y = 1; error('my:id', 'boom');", ()),
    ("error('my:id', 'boom');", ()),
    ("y = [1 2] * [3 4];", "y"),
])
def test_failing_statement_raises_its_error(client, statement, outputs):
    with pytest.raises(tellurix.EngineError):
        on_one_worker(client, tellurix_dask.evaluate, statement, {}, outputs).result()
    # The worker's session goes on.
    assert on_one_worker(client, tellurix_dask.evaluate, "y = 2;", {}, "y").result() == 2.0


def test_a_task_that_ends_the_engine_fails_and_the_next_gets_a_new_session(client):
    first = on_one_worker(client, tellurix_dask.evaluate, "server = getpid();", {}, "server")
    before = int(first.result())
    with pytest.raises(tellurix.EngineGone):
        on_one_worker(client, tellurix_dask.evaluate, "exit", {}, ()).result()
    after = on_one_worker(client, tellurix_dask.evaluate, "server = getpid(); y = x + 1;",
                          {"x": 1.0}, ("server", "y")).result()
    assert int(after[0]) != before and after[1] == 2.0
    assert wait_until_gone([before]) == []


def nested_sessions():
    with tellurix_dask.session() as handle:
        try:
            with tellurix_dask.session():
                return "nested session given"
        except RuntimeError as error:
            tellurix.put(handle, "x", 3.0)  # the outer one still works
            return str(error), tellurix.get(handle, "x").tolist()


def test_session_inside_session_in_one_task_is_refused(client):
    message, value = on_one_worker(client, nested_sessions).result(timeout=120)
    assert "already has the worker's tellurix session" in message and value == [3.0]
    # Nothing stays held: the next task has the session.
    assert on_one_worker(client, tellurix_dask.evaluate, "y = 4;", {}, "y").result(timeout=120) == 4.0


# Values keep their class on the way in and out, as a Session moves them.
CLASS_KEEPING = [
    (np.int32(7), "int32"),
    (np.arange(6, dtype=np.uint8).reshape(2, 3), "uint8"),
    (tellurix.CellRow([np.float64(1), "text"]), "cell"),
    ({"k": np.float32(2)}, "struct"),
    ("text", "char"),
    (True, "logical"),
]


@pytest.mark.parametrize("value, octave_class", CLASS_KEEPING,
                         ids=[c for _, c in CLASS_KEEPING])
def test_evaluate_keeps_every_class(client, value, octave_class):
    got_class, back = on_one_worker(client, tellurix_dask.evaluate, "c = class(x); y = x;",
                                    {"x": value}, ("c", "y")).result(timeout=120)
    assert got_class == octave_class
    assert_same(back, value if not isinstance(value, bool) else np.bool_(value))


def open_and_name_the_servers_parent():
    """In a worker: a new session, and the name of its server's parent process."""
    import os
    handle = tellurix.open()
    try:
        tellurix.eval(handle, "server = getpid();")
        server = int(tellurix.get(handle, "server")[0])
        with open(f"/proc/{server}/stat") as stat:
            parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        with open(f"/proc/{parent}/comm") as name:
            return name.read().strip(), parent == os.getpid()
    finally:
        tellurix.close(handle)


@pytest.mark.parametrize("idle, warm", [("1", True), ("0", False)])
def test_workers_open_later_sessions_warm(idle, warm):
    with LocalCluster(n_workers=1, threads_per_worker=1, processes=True, dashboard_address=":0",
                      env={"TELLURIX_IDLE_ENGINES": idle}) as cluster, Client(cluster) as client:
        tellurix_dask.register(client)
        parent, ours = client.submit(open_and_name_the_servers_parent, pure=False).result()
        assert (parent == "engine-template" and not ours) if warm else ours
