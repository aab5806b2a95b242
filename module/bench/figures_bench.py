"""Figures benchmark: plot(rand(1000,1)) and Session.figures(), beside gnuplot
drawing 1000 points to a PNG on its own (the renderer's floor on this machine)."""
import statistics
import subprocess
import tempfile
import time

import numpy as np

import tellurix

REPEATS = 7


def median_ms(action):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def plot_and_figures(session):
    session.eval("plot(rand(1000,1));")
    return session.figures()


def bare_gnuplot(folder):
    points = "".join(f"{i} {value}\n" for i, value in enumerate(np.random.rand(1000)))
    script = (f"set terminal pngcairo size 560,420\nset output '{folder}/bare.png'\n"
              f"plot '-' with lines\n{points}e\n")
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    with tellurix.Session() as session:
        plot_and_figures(session)  # the first plot loads the plotting functions
        engine_ms = median_ms(lambda: plot_and_figures(session))
    with tempfile.TemporaryDirectory() as folder:
        gnuplot_ms = median_ms(lambda: bare_gnuplot(folder))
    print(f"plot(rand(1000,1)); figures()  median {engine_ms:8.1f} ms   "
          f"bare gnuplot PNG {gnuplot_ms:6.1f} ms   ratio {engine_ms / gnuplot_ms:5.2f}")


if __name__ == "__main__":
    main()
