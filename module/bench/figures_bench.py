"""Figures benchmark: Session.figures() and print -dpng of a line plot and a surface, drawn by
the server's own OpenGL toolkit and by gnuplot in the same run, beside gnuplot drawing 1000
points to a PNG on its own (gnuplot's floor on this machine).

Targets: figures() at most 100 ms for the line and 150 ms for the surface, and at least five
times faster than through gnuplot."""
import os
import statistics
import subprocess
import tempfile
import time

import numpy as np

import tellurix

REPEATS = 7
TOOLKITS = ("qt", "gnuplot")  # the server's own, named as Octave's print expects; gnuplot
FIGURES = {
    "plot(rand(1000,1))": "plot(rand(1000,1));",
    "surf(peaks(60))": "surf(peaks(60)); title('peaks'); xlabel('x'); ylabel('y');",
}
TARGETS_MS = {"plot(rand(1000,1))": 100, "surf(peaks(60))": 150}


def median_ms(prepare, action):
    times = []
    for _ in range(REPEATS):
        prepare()
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def figures_ms(session, code):
    """figures() alone, the figure drawn beforehand."""
    return median_ms(lambda: session.eval(code), session.figures)


def print_ms(session, code, target):
    """print -dpng of the open figure."""
    return median_ms(lambda: session.eval("close all;" + code),
                     lambda: session.eval(f"print('-dpng', '{target}');"))


def bare_gnuplot(folder):
    points = "".join(f"{i} {value}\n" for i, value in enumerate(np.random.rand(1000)))
    script = (f"set terminal pngcairo size 560,420\nset output '{folder}/bare.png'\n"
              f"plot '-' with lines\n{points}e\n")
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    results = {}
    with tempfile.TemporaryDirectory() as folder, tellurix.Session() as session:
        target = os.path.join(folder, "printed.png")
        for toolkit in TOOLKITS:
            session.eval(f"close all; graphics_toolkit('{toolkit}');")
            for name, code in FIGURES.items():
                session.eval(code)  # the first of each loads its plotting functions
                session.figures()
                results[toolkit, "figures", name] = figures_ms(session, code)
                results[toolkit, "print", name] = print_ms(session, code, target)
            session.eval("close all;")
        bare_ms = median_ms(lambda: None, lambda: bare_gnuplot(folder))
    print(f"medians of {REPEATS}, ms        {'OpenGL':>8} {'gnuplot':>8} {'ratio':>6}  target")
    for call in ("figures", "print"):
        for name in FIGURES:
            ours, theirs = results["qt", call, name], results["gnuplot", call, name]
            label = "figures()" if call == "figures" else "print -dpng"
            target = f"<= {TARGETS_MS[name]} ms, >= 5x" if call == "figures" else ""
            print(f"{label:<12} {name:<19} {ours:8.1f} {theirs:8.1f} {theirs / ours:5.1f}x  "
                  f"{target}")
    print(f"bare gnuplot PNG of 1000 points: {bare_ms:.1f} ms")


if __name__ == "__main__":
    main()
