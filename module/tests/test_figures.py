"""Open figures come back as PNG pictures of their own size, from the right session only."""
import io

import numpy as np
import pytest

import tellurix
from PIL import Image
from plot_pictures import bluish, engine_figures, not_white, reddish, rgb, size

# Axes that fill the figure with nothing around them, so data coordinates map onto pixels.
BARE_AXES = "axes('position', [0 0 1 1]);"


def check_line(pixels):
    # y = 0.25 of the axes: a quarter of the height up from the bottom.
    rows = np.flatnonzero(reddish(pixels).any(axis=1))
    height, width = pixels.shape[:2]
    assert rows.size, "no line drawn"
    assert abs(rows.mean() - 0.75 * height) < 6 and np.ptp(rows) < 12
    assert reddish(pixels).any(axis=0).sum() > 0.9 * width


def check_surface(pixels):
    assert not_white(pixels).mean() > 0.95
    # peaks: its highest bump lies above the middle, its deepest pit below.
    brightness = pixels.astype(int).sum(axis=-1)
    height = pixels.shape[0]
    assert np.unravel_index(brightness.argmax(), brightness.shape)[0] < height / 2
    assert np.unravel_index(brightness.argmin(), brightness.shape)[0] > height / 2


def check_two_panels(pixels):
    half = pixels.shape[1] // 2
    left, right = pixels[:, :half], pixels[:, half:]
    assert reddish(left).sum() > 100 and not bluish(left).any()
    assert bluish(right).sum() > 100 and not reddish(right).any()


PLOTS = {
    "line plot": (
        (400, 300),
        BARE_AXES + "plot([0 1], [0.25 0.25], 'r', 'linewidth', 4); axis([0 1 0 1]); axis off;",
        check_line),
    "surface": (
        (360, 280),
        BARE_AXES + "surf(peaks(40)); view(2); shading flat; axis tight; axis off;",
        check_surface),
    "two-panel subplot": (
        (500, 250),
        "subplot(1, 2, 1); plot(1:10, 'r', 'linewidth', 3); title('up');"
        "subplot(1, 2, 2); plot(10:-1:1, 'b', 'linewidth', 3); legend('down');",
        check_two_panels),
}


# The server's own toolkit draws new figures; gnuplot those it is picked for.
@pytest.mark.parametrize("toolkit", ["qt", "gnuplot"])
@pytest.mark.parametrize("name", sorted(PLOTS))
def test_plot_comes_back_at_its_size_with_the_data_drawn(engine, name, toolkit):
    (width, height), code, check = PLOTS[name]
    tellurix.eval(engine, f"figure('position', [0 0 {width} {height}]);"
                          f"graphics_toolkit(gcf, '{toolkit}'); {code}")
    (number, png), = engine_figures(engine)
    assert number == 1
    assert size(png) == (width, height)
    check(rgb(png))


def test_every_open_figure_in_number_order(engine):
    tellurix.eval(engine, "figure(4); plot(1:3);"
                          "figure(7); plot(3:-1:1); set(7, 'handlevisibility', 'off');"
                          "figure(2, 'position', [0 0 200 100]);")  # nothing drawn in it
    pictures = engine_figures(engine)
    assert [number for number, _ in pictures] == [2, 4, 7]
    empty = rgb(pictures[0][1])
    assert empty.shape == (100, 200, 3) and not not_white(empty).any()
    assert all(not_white(rgb(png)).any() for _, png in pictures[1:])


@pytest.mark.parametrize("close, left_open", [(True, 0), (False, 2)])
def test_closing_after_rendering(engine, close, left_open):
    tellurix.eval(engine, "figure; plot(1:3); figure; plot(3:-1:1);")
    assert len(engine_figures(engine, close=close)) == 2
    tellurix.eval(engine, "open_ = numel(findall(0, 'type', 'figure'));")
    assert tellurix.get(engine, "open_") == left_open
    tellurix.eval(engine, "close all;")
    assert engine_figures(engine) == []


def test_figures_of_two_sessions_never_mix():
    red, blue = tellurix.open(), tellurix.open()
    try:
        tellurix.eval(red, "plot(1:10, 'r', 'linewidth', 3);")
        tellurix.eval(blue, "plot(1:10, 'b', 'linewidth', 3); figure; plot(1:10, 'b', 'linewidth', 3);")
        red_pictures, blue_pictures = engine_figures(red), engine_figures(blue)
        assert len(red_pictures) == 1 and len(blue_pictures) == 2
        assert reddish(rgb(red_pictures[0][1])).any() and not bluish(rgb(red_pictures[0][1])).any()
        assert all(bluish(rgb(png)).any() and not reddish(rgb(png)).any()
                   for _, png in blue_pictures)
    finally:
        tellurix.close(red)
        tellurix.close(blue)


@pytest.mark.parametrize("failing", [
    "plot(1:3, 'r', 'linewidth', 3); hold on; plot(1:3, 1:4);",         # vectors of different lengths
    "plot(1:3, 'r', 'linewidth', 3); title(no_such_variable);",
    "plot(1:3, 'r', 'linewidth', 3); error('stopped halfway');",
])
def test_statement_failing_mid_plot_leaves_the_session_usable(engine, failing, capsys):
    tellurix.eval(engine, failing)
    assert "error" in capsys.readouterr().err
    (number, png), = engine_figures(engine)
    assert reddish(rgb(png)).any()
    tellurix.eval(engine, "plot(1:3, 'b', 'linewidth', 3); x = 6 * 7;")
    assert tellurix.get(engine, "x") == 42
    (number, png), = engine_figures(engine)
    assert bluish(rgb(png)).any()


def png_of(width, height, colour="red"):
    out = io.BytesIO()
    Image.new("RGB", (width, height), colour).save(out, "PNG")
    return out.getvalue()


@pytest.mark.parametrize("number", [None, 3])
def test_picture_holds_its_png_and_size(tmp_path, number):
    png = png_of(7, 5)
    picture = tellurix.Picture(bytearray(png), number)  # any buffer; kept as bytes
    assert picture.png == png and isinstance(picture.png, bytes)
    assert (picture.width, picture.height, picture.size) == (7, 5, (7, 5))
    assert picture.number == number
    assert picture._repr_png_() == png
    assert "7x5" in repr(picture)
    for target in (tmp_path / "as-path.png", str(tmp_path / "as-str.png")):
        picture.save(target)
        with open(target, "rb") as saved:
            assert saved.read() == png


@pytest.mark.parametrize("png, number, error", [
    (b"", None, ValueError),
    (b"GIF89a" + bytes(40), None, ValueError),
    (png_of(2, 2)[:20], None, ValueError),           # cut before the size
    (5, None, TypeError),
    (png_of(2, 2), "1", TypeError),
])
def test_picture_refuses_what_is_not_a_png(png, number, error):
    with pytest.raises(error):
        tellurix.Picture(png, number)


def test_saving_where_nothing_can_be_written_raises_oserror(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        tellurix.Picture(png_of(2, 2)).save(tmp_path / "missing" / "p.png")
    assert raised.value.filename == tmp_path / "missing" / "p.png"


# The gnuplot toolkit, on request or as the fallback without OpenGL.
GNUPLOT = "graphics_toolkit('gnuplot');"


@pytest.mark.parametrize("printed_first", [False, True])
def test_default_gnuplot_figure_is_its_position_size(printed_first, tmp_path):
    with tellurix.Session() as session:
        session.eval(GNUPLOT + "plot(1:3);")
        if printed_first:
            session.eval(f"print('-dpng', '{tmp_path / 'first.png'}');")
        picture, = session.figures()
        assert picture.size == (560, 420)
        assert size(picture.png) == (560, 420)


@pytest.mark.parametrize("position, limit", [
    ("[0 0 1e6 1e6]", "16384"),
    ("[0 0 16385 100]", "16384"),
    ("[0 0 100 0]", "16384"),
])
def test_figure_too_large_for_gnuplot_names_the_limit(position, limit):
    with tellurix.Session() as session:
        session.eval(GNUPLOT + f"figure('position', {position}); plot(1:3);")
        with pytest.raises(tellurix.EngineError, match=limit):
            session.figures(timeout=60)
        session.eval("close all; plot(1:3);")
        assert len(session.figures(timeout=60)) == 1  # the session goes on


# A picture gnuplot takes seconds over: a few points on a very large page.
SLOW_FIGURE = GNUPLOT + "figure('position', [0 0 12000 12000]); plot(1:3);"


@pytest.mark.parametrize("how", ["figures", "eval with figures"])
def test_drawing_is_covered_by_the_timeout(how):
    with tellurix.Session() as session:
        with pytest.raises(TimeoutError):
            if how == "figures":
                session.eval(SLOW_FIGURE)
                session.figures(timeout=0.5)
            else:
                session.eval(SLOW_FIGURE, figures=True, timeout=1)


@pytest.mark.parametrize("timeout, error", [(0, ValueError), (-1, ValueError), ("x", TypeError)])
def test_figures_timeout_must_be_seconds(timeout, error):
    with tellurix.Session() as session:
        with pytest.raises(error):
            session.figures(timeout=timeout)
