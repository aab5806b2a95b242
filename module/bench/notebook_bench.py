"""Notebook kernels: the round trip of a cell `x = 1;`, execute_request to execute_reply, in
the tellurix Octave kernel beside Debian's Octave kernel (python3-octave-kernel, which drives
octave-cli through a pseudo-terminal), both started by jupyter_client in this run. Medians in
ms; the target is 20 times faster or more. IPython's own kernel running `pass` is shown too:
the floor that ipykernel and ZeroMQ set for any kernel on this machine."""
import json
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

from jupyter_client.kernelspec import NoSuchKernel
from jupyter_client.manager import start_new_kernel

TARGET = 20.0
# (kernelspec name, what it is, the cell, warm-up cells, measured cells)
KERNELS = [("tellurix-octave", "tellurix kernel", "x = 1;", 10, 200),
           ("octave", "python3-octave-kernel", "x = 1;", 3, 30),
           ("python3", "IPython kernel, `pass`", "pass", 10, 200)]


def round_trip_ms(client, cell):
    start = time.perf_counter()
    msg_id = client.execute(cell)
    while True:
        reply = client.get_shell_msg(timeout=60)
        if reply["parent_header"].get("msg_id") == msg_id:
            break
    elapsed = time.perf_counter() - start
    if reply["content"]["status"] != "ok":
        raise RuntimeError(f"the cell failed: {reply['content']}")
    return 1000 * elapsed


def median_round_trip(name, cell, warm_up, repeats):
    manager, client = start_new_kernel(kernel_name=name, startup_timeout=120)
    try:
        for _ in range(warm_up):
            round_trip_ms(client, cell)
        return statistics.median(round_trip_ms(client, cell) for _ in range(repeats))
    finally:
        client.stop_channels()
        manager.shutdown_kernel(now=True)


# Completion and inspection at the end of a cell of 1 MB (a hex literal in quotes): they read
# the cell once, so the reply comes in a fraction of a second (target under 0.5 s).
LONG_CELL = "x = '" + "a1" * 500000 + "'; y = linsp"


def long_cell_replies_ms():
    manager, client = start_new_kernel(kernel_name="tellurix-octave", startup_timeout=120)
    try:
        replies = {}
        for kind in ("complete", "inspect"):
            start = time.perf_counter()
            getattr(client, kind)(LONG_CELL, len(LONG_CELL), reply=True, timeout=120)
            replies[kind] = 1000 * (time.perf_counter() - start)
        return replies
    finally:
        client.stop_channels()
        manager.shutdown_kernel(now=True)


def private_jupyter_dirs(root):
    """Our kernelspec in a private folder, and nothing written under HOME."""
    spec_dir = root / "kernels" / "tellurix-octave"
    spec_dir.mkdir(parents=True)
    kernel_json = {"argv": [sys.executable, "-m", "tellurix_kernel", "-f", "{connection_file}"],
            "display_name": "Octave (tellurix)", "language": "octave"}
    (spec_dir / "kernel.json").write_text(json.dumps(kernel_json))
    os.environ.update(JUPYTER_PATH=str(root), JUPYTER_DATA_DIR=str(root / "data"),
                      JUPYTER_RUNTIME_DIR=str(root / "runtime"),
                      JUPYTER_CONFIG_DIR=str(root / "config"), IPYTHONDIR=str(root / "ipython"),
                      HOME=str(root / "home"))
    (root / "home").mkdir()


def main():
    with tempfile.TemporaryDirectory() as folder:
        private_jupyter_dirs(Path(folder))
        medians = {}
        print("a cell's execute_request to its execute_reply")
        for name, what, cell, warm_up, repeats in KERNELS:
            try:
                medians[name] = median_round_trip(name, cell, warm_up, repeats)
            except NoSuchKernel:
                print(f"{what:<24} not installed (kernelspec {name!r}): no comparison")
                continue
            print(f"{what:<24} {medians[name]:10.2f} ms median of {repeats} ({cell})")
        for kind, ms in long_cell_replies_ms().items():
            print(f"{kind + ', 1 MB cell':<24} {ms:10.2f} ms (target under 500 ms)")
        if {"octave", "tellurix-octave"} <= set(medians):
            ratio = medians["octave"] / medians["tellurix-octave"]
            verdict = "met" if ratio >= TARGET else "MISSED"
            print(f"{'Debian / tellurix':<24} {ratio:10.1f}x (target {TARGET:.0f}x or more: {verdict})")


if __name__ == "__main__":
    main()
