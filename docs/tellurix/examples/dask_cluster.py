"""Forty small Octave jobs on a two-worker Dask cluster, one engine session per worker."""
import numpy as np
from dask.distributed import Client, LocalCluster

import tellurix
import tellurix_dask


def largest_singular_value(x):
    # A task of your own: this worker's session, for this task alone while the block runs.
    with tellurix_dask.session() as handle:
        tellurix.put(handle, "x", x)
        tellurix.eval(handle, "s = max(svd(x));")
        return tellurix.get(handle, "s")[0]


def main():
    with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        tellurix_dask.register(client)  # every worker, now and later, opens a session
        rng = np.random.default_rng(7)
        inputs = [{"x": rng.random((3, 3))} for _ in range(40)]
        futures = client.map(tellurix_dask.evaluate, ["y = inv(x) * x;"] * 40, inputs,
                             outputs="y", pure=False)
        products = client.gather(futures)
        print("inv(x) * x is the identity in all", len(products), "jobs:",
              all(np.allclose(y, np.eye(3)) for y in products))

        future = client.submit(largest_singular_value, np.diag([1.0, 2.0, 3.0]))
        print("largest singular value of diag([1 2 3]):", future.result())


if __name__ == "__main__":
    main()
