"""A thousand put/get cycles leave neither process bigger."""
import numpy as np
import pytest

import tellurix
from conftest import open_with_pids, resident_kib

CYCLES = 1000
PAYLOADS = {
    "real 200x200": np.random.default_rng(1).standard_normal((200, 200)),
    "complex 120x130": np.random.default_rng(2).standard_normal((120, 130)) * (1 + 1j),
    "text 200k": "t\u00e9xt" * 40000,
    "list 10000": [float(i) for i in range(10000)],
}


def payload_kib(value):
    if isinstance(value, str):
        return len(value.encode()) // 1024
    return np.asarray(value).nbytes // 1024


@pytest.mark.parametrize("kind", sorted(PAYLOADS))
def test_no_growth_over_many_cycles(kind):
    value = PAYLOADS[kind]
    handle, pids = open_with_pids()
    try:
        def cycles(count):
            for _ in range(count):
                tellurix.put(handle, "payload", value)
                tellurix.get(handle, "payload")

        cycles(50)  # let both allocators reach their working size
        before = [resident_kib(p) for p in ["self"] + pids]
        cycles(CYCLES)
        after = [resident_kib(p) for p in ["self"] + pids]
    finally:
        tellurix.close(handle)
    # Leaking one payload a cycle would add CYCLES payloads; allow a quarter of that.
    allowed = max(CYCLES * payload_kib(value) // 4, 4096)
    growth = [a - b for a, b in zip(after, before)]
    assert all(g < allowed for g in growth), (growth, allowed)
