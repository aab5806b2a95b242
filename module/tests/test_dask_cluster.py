"""Octave work fanned out on a Dask cluster: one session per worker, results as the serial loop."""
import numpy as np
import pytest
from distributed import Client, LocalCluster

import tellurix
import tellurix_dask
from conftest import process_running, wait_until_gone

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
