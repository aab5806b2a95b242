"""tellurix benchmark: statement round trip, start-up, transfer rates, peak memory, two
sessions computing in parallel, and Ctrl-C latency.

Every figure stands beside a reference measured in the same run on the same machine:
a bare pipe round trip to a child process, Octave's own start, NumPy copies of the
same bytes, and the same two computations run one after the other.
"""
import os
import signal
import statistics
import subprocess
import threading
import time

import numpy as np

import tellurix

OCTAVE_START = ["octave-cli", "--norc", "--no-history", "--quiet", "--no-window-system",
                "--eval", "x=1;"]


def median_seconds(action, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def descendants():
    found, pending = [], [os.getpid()]
    while pending:
        pid = pending.pop()
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as listing:
                children = [int(p) for p in listing.read().split()]
            found += children
            pending += children
    return found


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak(pid):
    with open(f"/proc/{pid}/clear_refs", "w") as control:
        control.write("5")  # peak RSS starts again from the current RSS


def pipe_round_trip(repeats):
    """One byte to `cat` and back: the bare cost of a round trip through two pipes."""
    child = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    to_child, from_child = child.stdin.fileno(), child.stdout.fileno()

    def once():
        os.write(to_child, b"x")
        os.read(from_child, 1)

    for _ in range(100):
        once()
    seconds = median_seconds(once, repeats)
    child.stdin.close()
    child.wait()
    return seconds


def report_latency():
    handle = tellurix.open()
    for _ in range(100):
        tellurix.eval(handle, "x=1;")
    eval_s = median_seconds(lambda: tellurix.eval(handle, "x=1;"), 3000)
    tellurix.close(handle)
    pipe_s = pipe_round_trip(3000)
    print(f"eval(h, 'x=1;') round trip  median {eval_s * 1e6:8.1f} us   "
          f"bare pipe round trip {pipe_s * 1e6:6.1f} us   ratio {eval_s / pipe_s:5.2f}")

    def open_first_statement():
        h = tellurix.open()
        tellurix.eval(h, "x=1;")
        tellurix.close(h)

    open_s = median_seconds(open_first_statement, 7)
    octave_s = median_seconds(lambda: subprocess.run(OCTAVE_START, check=True,
                                                     stdin=subprocess.DEVNULL), 7)
    print(f"open() to first statement   median {open_s * 1e3:8.1f} ms   "
          f"octave-cli start     {octave_s * 1e3:6.1f} ms   ratio {open_s / octave_s:5.2f}")
    print(f"  (octave-cli options: {' '.join(OCTAVE_START[1:])})")


TRANSPORTS = ("shared", "pipe")  # TELLURIX_TRANSPORT: local shared memory, or the pipe alone
SIZES = ((100, 200), (1000, 9), (4000, 5))  # matrix side, repeats


def open_session(transport):
    os.environ["TELLURIX_TRANSPORT"] = transport
    try:
        return tellurix.open()
    finally:
        del os.environ["TELLURIX_TRANSPORT"]


def engine_server():
    return [p for p in descendants() if "engine" in open(f"/proc/{p}/comm").read()][0]


def peak_extra_mb(pids, action):
    """Peak resident memory above the starting point in each process while action runs."""
    base = {pid: status_kib(pid, "VmRSS") for pid in pids}
    for pid in pids:
        reset_peak(pid)
    result = action()
    peaks = [(status_kib(pid, "VmHWM") - base[pid]) / 1024 for pid in pids]
    del result
    return peaks


def transfer_row(handle, server, label, value, repeats):
    """Rates of put and get against NumPy's copy and transpose copy, and peak memory."""
    gigabytes = value.nbytes / 1e9
    tellurix.put(handle, "A", value)  # the first transfer of a size is not the one measured
    tellurix.get(handle, "A")
    rate = {
        "put": gigabytes / median_seconds(lambda: tellurix.put(handle, "A", value), repeats),
        "get": gigabytes / median_seconds(lambda: tellurix.get(handle, "A"), repeats),
        "copy": gigabytes / median_seconds(lambda: value.copy(), repeats),
        "transpose": gigabytes / median_seconds(lambda: np.ascontiguousarray(value.T), repeats),
    }
    tellurix.eval(handle, "clear A;")
    put_peak = peak_extra_mb(("self", server), lambda: tellurix.put(handle, "A", value))
    get_peak = peak_extra_mb(("self", server), lambda: tellurix.get(handle, "A"))
    tellurix.eval(handle, "clear A;")
    print(f"| {label} | {rate['put']:.2f} | {rate['get']:.2f} | {rate['copy']:.2f} | "
          f"{rate['transpose']:.2f} | {rate['put'] / rate['transpose']:.2f} | "
          f"{rate['get'] / rate['transpose']:.2f} | {put_peak[0]:.0f} / {put_peak[1]:.0f} | "
          f"{get_peak[0]:.0f} / {get_peak[1]:.0f} | {value.nbytes / 2**20:.1f} |")


def report_transfers():
    print("| transport, matrix | put GB/s | get GB/s | NumPy copy GB/s | NumPy transpose copy GB/s"
          " | put / transpose | get / transpose | put peak MB python / server"
          " | get peak MB python / server | payload MB |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    rng = np.random.default_rng(0)
    for transport in TRANSPORTS:
        handle = open_session(transport)
        server = engine_server()
        try:
            for side, repeats in SIZES:
                real = rng.standard_normal((side, side))
                for kind, value in (("real", real), ("complex", real + 1j * real[::-1])):
                    transfer_row(handle, server, f"{transport}, {side}x{side} {kind}", value,
                                 repeats)
                    del value
        finally:
            tellurix.close(handle)


def report_small_round_trip():
    """put then get of a 100x100 matrix against an eval round trip, on each transport."""
    value = np.random.default_rng(1).standard_normal((100, 100))
    for transport in TRANSPORTS:
        handle = open_session(transport)
        try:
            def put_get():
                tellurix.put(handle, "S", value)
                tellurix.get(handle, "S")

            for _ in range(100):
                put_get()
                tellurix.eval(handle, "x=1;")
            eval_s = median_seconds(lambda: tellurix.eval(handle, "x=1;"), 2000)
            put_get_s = median_seconds(put_get, 2000)
        finally:
            tellurix.close(handle)
        print(f"{transport:>6}: 100x100 put+get median {put_get_s * 1e6:8.1f} us   "
              f"eval round trip {eval_s * 1e6:6.1f} us   ratio {put_get_s / eval_s:5.2f}")


def busy_statement(handle, seconds):
    """An Octave loop that takes about `seconds` on its own (one core)."""
    steps = 200000
    while True:
        start = time.perf_counter()
        tellurix.eval(handle, f"x = 0; for k = 1:{steps}, x = x + sqrt(k); end")
        took = time.perf_counter() - start
        if took > 0.2:
            return f"x = 0; for k = 1:{int(steps * seconds / took)}, x = x + sqrt(k); end"
        steps *= 4


def report_parallel_sessions():
    handles = [tellurix.open(), tellurix.open()]
    try:
        statement = busy_statement(handles[0], 2.0)
        start = time.perf_counter()
        for handle in handles:
            tellurix.eval(handle, statement)
        serial_s = time.perf_counter() - start
        threads = [threading.Thread(target=tellurix.eval, args=(h, statement)) for h in handles]
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        parallel_s = time.perf_counter() - start
    finally:
        for handle in handles:
            tellurix.close(handle)
    print(f"two sessions, 2 s statement each: two threads {parallel_s:6.2f} s   one after the "
          f"other {serial_s:6.2f} s   ratio {parallel_s / serial_s:5.2f} (on {os.cpu_count()} cores)")


def report_interrupt_latency(repeats=15):
    """From SIGINT to KeyboardInterrupt in the caller, for a busy Octave loop."""
    handle = tellurix.open()
    latencies = []
    try:
        for _ in range(repeats):
            sent = []

            def fire():
                sent.append(time.perf_counter())
                os.kill(os.getpid(), signal.SIGINT)

            timer = threading.Timer(0.2, fire)
            timer.start()
            try:
                tellurix.eval(handle, "while true, end")
            except KeyboardInterrupt:
                latencies.append(time.perf_counter() - sent[0])
            timer.join()
    finally:
        tellurix.close(handle)
    print(f"SIGINT to KeyboardInterrupt (busy loop)  median {statistics.median(latencies) * 1e3:6.1f} ms"
          f"   max {max(latencies) * 1e3:6.1f} ms   ({len(latencies)} of {repeats})")


def main():
    report_latency()
    report_parallel_sessions()
    report_interrupt_latency()
    report_small_round_trip()
    report_transfers()


if __name__ == "__main__":
    main()
