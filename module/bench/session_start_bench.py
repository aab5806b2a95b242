"""Session start benchmark, in one run: the first open in a fresh process (cold: nothing is
warm before it), the median of opens 3 to 20 in one process, each followed by `x = 1;` and a
close (warm: a spare engine is ready from the second open on), and octave-cli's own start for
`1;`, which is what other bridges start. Targets: a warm open with its first statement under
10 ms; a cold first open at most 0.7 times octave-cli's start. The load average is printed:
figures taken while other work runs are noisy."""
import os
import statistics
import subprocess
import sys
import time

OCTAVE_START = ["octave-cli", "--norc", "--no-history", "--quiet", "--no-window-system",
                "--eval", "1;"]
FRESH_PROCESSES = 7
OPENS = 20

# Runs in a fresh Python process: prints the seconds of each open + `x = 1;` (the close not
# counted), one per line.
OPENS_IN_ONE_PROCESS = """
import sys, time, tellurix
for _ in range(int(sys.argv[1])):
    start = time.perf_counter()
    handle = tellurix.open()
    tellurix.eval(handle, "x = 1;")
    print(time.perf_counter() - start, flush=True)
    tellurix.close(handle)
"""


def opens_in_fresh_process(count):
    result = subprocess.run([sys.executable, "-c", OPENS_IN_ONE_PROCESS, str(count)],
                            check=True, capture_output=True, text=True)
    return [float(line) for line in result.stdout.split()]


def octave_cli_start():
    start = time.perf_counter()
    subprocess.run(OCTAVE_START, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    first = [opens_in_fresh_process(1)[0] for _ in range(FRESH_PROCESSES)]
    later = opens_in_fresh_process(OPENS)[2:]
    octave = [octave_cli_start() for _ in range(FRESH_PROCESSES)]
    first_ms, later_ms, octave_ms = (1e3 * statistics.median(t) for t in (first, later, octave))
    print(f"first open + x = 1; in a fresh process    median {first_ms:8.1f} ms   "
          f"{first_ms / octave_ms:5.2f}x octave-cli (target <= 0.70)")
    print(f"opens 3-{OPENS} + x = 1; in one process      median {later_ms:8.1f} ms   "
          f"(target < 10 ms)   min {1e3 * min(later):.1f} max {1e3 * max(later):.1f}")
    print(f"octave-cli start for 1;                  median {octave_ms:8.1f} ms")
    print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
