"""Figures benchmark: plot(rand(1000,1)) and its figure back as PNG bytes, beside gnuplot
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


def plot_and_figures(handle):
    tellurix.eval(handle, "plot(rand(1000,1)); pictures_ = __engine_figures__(true);"
                          "png_ = double(pictures_{1}.png);")
    return bytes(tellurix.get(handle, "png_").astype(np.uint8))


def bare_gnuplot(folder):
    points = "".join(f"{i} {value}\n" for i, value in enumerate(np.random.rand(1000)))
    script = (f"set terminal pngcairo size 560,420\nset output '{folder}/bare.png'\n"
              f"plot '-' with lines\n{points}e\n")
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    handle = tellurix.open()
    try:
        plot_and_figures(handle)  # the first plot loads the plotting functions
        engine_ms = median_ms(lambda: plot_and_figures(handle))
    finally:
        tellurix.close(handle)
    with tempfile.TemporaryDirectory() as folder:
        gnuplot_ms = median_ms(lambda: bare_gnuplot(folder))
    print(f"plot(rand(1000,1)) + figures  median {engine_ms:8.1f} ms   "
          f"bare gnuplot PNG {gnuplot_ms:6.1f} ms   ratio {engine_ms / gnuplot_ms:5.2f}")


if __name__ == "__main__":
    main()
