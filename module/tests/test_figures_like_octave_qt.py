"""The engine's figures against Octave's own Qt figure windows drawing the same code on an X
server: the same renderer, so the same pictures.

The measure: the share of pixels whose largest channel difference (of 255) exceeds a
threshold. With graphicssmoothing off neither side anti-aliases and the pictures must be the
same but for at most 1 pixel in 2000. With it on, the engine multisamples where the window
(an X server with no multisampled visuals) smooths only its lines, so edges differ: at most 2%
of pixels may differ by more than 64."""
import subprocess

import numpy as np
import pytest

import tellurix
from PIL import Image

DRAWINGS = {
    "line plot": "plot(sin(0:0.1:6), 'r'); title('\\alpha^2 sine'); xlabel('x'); legend('sin');",
    "surface": "surf(peaks(40)); title('peaks'); xlabel('x'); ylabel('y'); colorbar;",
}

# graphicssmoothing: (threshold, largest share of pixels beyond it)
MEASURES = {"off": (0, 0.0005), "on": (64, 0.02)}


def framed(drawing, smoothing, path):
    return (f"f = figure('position', [100 100 560 420], 'graphicssmoothing', '{smoothing}');"
            f"{drawing} drawnow; frame = getframe(f); imwrite(frame.cdata, '{path}');")


def pixels(path):
    with Image.open(path) as picture:
        return np.asarray(picture.convert("RGB")).astype(int)


@pytest.fixture(scope="module")
def session():
    with tellurix.Session() as s:
        yield s


@pytest.mark.parametrize("smoothing", sorted(MEASURES))
@pytest.mark.parametrize("drawing", sorted(DRAWINGS))
def test_pictures_agree_with_octaves_qt_windows(session, desktop_display, tmp_path, drawing,
                                                 smoothing):
    ours, theirs = tmp_path / "engine.png", tmp_path / "qt.png"
    session.eval(framed(DRAWINGS[drawing], smoothing, ours) + "close all;")
    subprocess.run(["octave", "--no-gui", "--norc", "--no-history", "--quiet", "--eval",
                    "assert (strcmp (graphics_toolkit (), 'qt'));"
                    + framed(DRAWINGS[drawing], smoothing, theirs)],
                   check=True, timeout=180, env=desktop_display, stdin=subprocess.DEVNULL,
                   capture_output=True)
    engine, qt = pixels(ours), pixels(theirs)
    assert engine.shape == qt.shape == (420, 560, 3)
    threshold, share = MEASURES[smoothing]
    differing = (np.abs(engine - qt).max(axis=-1) > threshold).mean()
    assert differing <= share, f"{differing:.2%} of pixels differ by more than {threshold}"
