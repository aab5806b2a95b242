"""Figures drawn by Octave's own OpenGL renderer off screen, the sessions' default toolkit:
every kind of figure checked by its pixels, anti-aliasing, sizes, print's formats in their
readers, bad sizes, and gnuplot when it is picked or when there is no OpenGL."""
import numpy as np
import pytest

import tellurix
from conftest import measures_memory
from PIL import Image
from plot_pictures import READERS, bluish, not_white, reddish, rgb

# Axes that fill the figure with nothing around them, so data coordinates map onto pixels.
BARE_AXES = "axes('position', [0 0 1 1]);"


@pytest.fixture(scope="module")
def session():
    with tellurix.Session() as s:
        yield s


def pictures_of(session, code, size=(400, 300)):
    """The pixels of every figure `code` draws in a fresh figure of `size`, number order."""
    width, height = size
    pictures = session.eval(f"close all; figure('position', [0 0 {width} {height}]); {code}",
                            figures=True)
    assert all(picture.size == (width, height) for picture in pictures)
    return [rgb(picture.png) for picture in pictures]


def dark(pixels):
    return np.all(pixels < 110, axis=-1)


def near(pixels, colour, tolerance=40):
    return np.all(np.abs(pixels.astype(int) - colour) <= tolerance, axis=-1)


def extent(mask):
    """(first row, last row, first column, last column) of the True pixels."""
    rows, columns = np.flatnonzero(mask.any(axis=1)), np.flatnonzero(mask.any(axis=0))
    assert rows.size, "nothing of that colour drawn"
    return rows[0], rows[-1], columns[0], columns[-1]


# Each kind of figure: its code and a check of its pixels (a list, one per figure drawn).

def check_line(pictures):
    pixels, = pictures
    top, bottom, left, right = extent(reddish(pixels))
    assert abs((top + bottom) / 2 - 0.75 * pixels.shape[0]) < 4 and bottom - top < 10
    assert right - left > 0.9 * pixels.shape[1]


def check_title_and_tick_labels(pictures):
    pixels, = pictures
    height, width = pixels.shape[:2]
    title = dark(pixels[: height // 12, width // 4: 3 * width // 4])
    assert title.sum() > 40, "no title above the axes"
    # Tick labels are small grey text: darker than the grid, lighter than the title.
    assert not_white(pixels[:, : width // 8]).sum() > 60, "no tick labels left of the axes"
    assert not_white(pixels[-height // 12:, width // 8:]).sum() > 60, "no tick labels below"


def title_width(pixels):
    top, bottom, left, right = extent(dark(pixels))
    return right - left + 1


def check_tex(pictures):
    tex, literal = pictures
    # \alpha is one glyph, the literal text spells it out; ^2 is raised and smaller.
    assert 0 < title_width(tex) < 0.7 * title_width(literal)
    top, bottom, left, right = extent(dark(tex))
    two = dark(tex)[:, right - (right - left) // 4: right + 1]
    assert extent(two)[1] < bottom - 3, "the superscript sits on the baseline"


def check_utf8(pictures):
    accented, plain = pictures
    # The same three letters with marks on two of them: as wide, more ink, nothing garbled.
    assert abs(title_width(accented) - title_width(plain)) <= 3
    assert dark(accented).sum() > dark(plain).sum() + 4


def check_colormap(pictures):
    pixels, = pictures
    half = pixels.shape[1] // 2
    assert reddish(pixels[:, :half]).mean() > 0.95 and bluish(pixels[:, half:]).mean() > 0.95


def check_colorbar(pictures):
    pixels, = pictures
    bar = pixels[:, int(0.8 * pixels.shape[1]):]
    yellow, purple = near(bar, (253, 231, 37)), near(bar, (68, 1, 84))  # viridis' two ends
    assert yellow.sum() > 20 and purple.sum() > 20
    assert extent(yellow)[1] < extent(purple)[0], "the colour bar runs the wrong way"


def check_legend(pictures):
    pixels, = pictures
    height, width = pixels.shape[:2]
    # The data lie low; red in the upper right quarter is the legend's sample of the line.
    corner = pixels[: height // 3, width // 2:]
    assert reddish(corner).sum() > 10 and dark(corner).sum() > 30


def check_two_panels(pictures):
    pixels, = pictures
    half = pixels.shape[1] // 2
    left, right = pixels[:, :half], pixels[:, half:]
    assert reddish(left).sum() > 100 and not bluish(left).any()
    assert bluish(right).sum() > 100 and not reddish(right).any()


def check_3d_view(pictures):
    pixels, = pictures
    high, low = near(pixels, (253, 231, 37), 60), near(pixels, (68, 1, 84), 60)
    assert high.sum() > 20 and low.sum() > 20
    assert np.nonzero(high)[0].mean() + 50 < np.nonzero(low)[0].mean(), "the peak is not above the pit"
    # Seen from the side the square grid is a rhombus: narrow at its top, wide in the middle.
    drawn = not_white(pixels)
    top, bottom, _, _ = extent(drawn)
    rows = [drawn[row].sum() for row in (top + 3, (top + bottom) // 2)]
    assert rows[0] < 0.5 * rows[1]


def check_transparency(pictures):
    pixels, = pictures
    centre = pixels[pixels.shape[0] // 2, pixels.shape[1] // 2].astype(int)
    assert np.all(np.abs(centre - (128, 0, 128)) <= 8), centre  # half red over blue


def check_image(pictures):
    pixels, = pictures
    height, width = pixels.shape[:2]
    quarters = {(0, 0): (255, 0, 0), (0, 1): (0, 255, 0), (1, 0): (0, 0, 255), (1, 1): (255, 0, 0)}
    for (row, column), colour in quarters.items():
        block = pixels[row * height // 2 + 5: (row + 1) * height // 2 - 5,
                       column * width // 2 + 5: (column + 1) * width // 2 - 5]
        assert (block == colour).all(), (row, column)


def check_patch(pictures):
    pixels, = pictures
    green = near(pixels, (0, 255, 0), 10)
    top, bottom, left, right = extent(green)
    assert green[bottom - 2].sum() > 4 * green[top + 2].sum()  # a triangle standing on its base
    apex = np.flatnonzero(green[top + 2]).mean()
    assert abs(apex - pixels.shape[1] / 2) < 4 and 0.2 < green.mean() < 0.4


def check_nan_and_inf(pictures):
    pixels, = pictures
    # The segments between finite points are drawn; the gaps where NaN and Inf are stay empty.
    columns = reddish(pixels).any(axis=0)
    assert columns[: pixels.shape[1] // 5].sum() > 20
    assert columns[-pixels.shape[1] // 5:].sum() > 20
    assert not columns[int(0.45 * pixels.shape[1]): int(0.55 * pixels.shape[1])].any()


TITLE_ONLY = "axis off; title('{}', 'fontsize', 28, 'interpreter', '{}');"

KINDS = {
    "line": (BARE_AXES + "plot([0 1], [0.25 0.25], 'r', 'linewidth', 4); axis([0 1 0 1]); "
             "axis off;", check_line),
    "title and tick labels": ("plot(1:10, 'r'); title('Peaks and pits');",
                              check_title_and_tick_labels),
    "TeX text": (TITLE_ONLY.format("\\alpha^2", "tex") + "figure('position', [0 0 400 300]);"
                 + TITLE_ONLY.format("\\alpha^2", "none"), check_tex),
    "UTF-8 text": (TITLE_ONLY.format("ünï", "none") + "figure('position', [0 0 400 300]);"
                   + TITLE_ONLY.format("uni", "none"), check_utf8),
    "colormap": (BARE_AXES + "imagesc([0 1]); colormap([1 0 0; 0 0 1]); axis off;",
                 check_colormap),
    "colorbar": ("imagesc(peaks(20)); colorbar;", check_colorbar),
    "legend": ("plot([0 1], [0.1 0.1], 'r', 'linewidth', 3); axis([0 1 0 1]);"
               "legend('low', 'location', 'northeast');", check_legend),
    "subplot": ("subplot(1, 2, 1); plot(1:10, 'r', 'linewidth', 3); title('up');"
                "subplot(1, 2, 2); plot(10:-1:1, 'b', 'linewidth', 3); legend('down');",
                check_two_panels),
    "3-D view": (BARE_AXES + "surf(peaks(40)); shading flat; axis off;", check_3d_view),
    "transparency": (BARE_AXES + "patch([0 1 1 0], [0 0 1 1], 'b', 'edgecolor', 'none');"
                     "patch([0 1 1 0], [0 0 1 1], 'r', 'facealpha', 0.5, 'edgecolor', 'none');"
                     "axis([0 1 0 1]); axis off;", check_transparency),
    "image": (BARE_AXES + "image(cat(3, [1 0; 0 1], [0 1; 0 0], [0 0; 1 0])); axis off;",
              check_image),
    "patch": (BARE_AXES + "patch([0.1 0.9 0.5], [0.1 0.1 0.9], 'g', 'edgecolor', 'none');"
              "axis([0 1 0 1]); axis off;", check_patch),
    "NaN and Inf": (BARE_AXES + "plot(1:9, [1 2 3 NaN Inf -Inf 7 8 9], 'r', 'linewidth', 3);"
                    "xlim([1 9]); axis off;", check_nan_and_inf),
}


@pytest.mark.parametrize("kind", sorted(KINDS))
def test_each_kind_of_figure_by_its_pixels(session, kind):
    code, check = KINDS[kind]
    check(pictures_of(session, code))


def test_the_default_toolkit_is_the_servers_own_and_gnuplot_can_be_picked(session):
    session.eval("close all; toolkit_ = graphics_toolkit(); plot(1:3); drawn_ = get(gcf, "
                 "'__graphics_toolkit__'); toolkits_ = available_graphics_toolkits();")
    assert session["toolkit_"] == "qt" and session["drawn_"] == "qt"
    assert {"qt", "gnuplot"} <= set(session["toolkits_"])
    try:
        session.eval("graphics_toolkit('gnuplot'); figure('position', [0 0 300 200]);"
                     "plot(1:3, 'r', 'linewidth', 3); drawn_ = get(gcf, '__graphics_toolkit__');")
        assert session["drawn_"] == "gnuplot"
        pictures = session.figures()
        assert [p.size for p in pictures] == [(560, 420), (300, 200)]
        assert reddish(rgb(pictures[1].png)).any()
    finally:
        session.eval("close all; graphics_toolkit('qt');")


FIGURE_7 = "figure(7, 'position', [0 0 200 100]"


@pytest.mark.parametrize("showing", [
    FIGURE_7 + "); plot(1:3); figure(7);",
    FIGURE_7 + "); plot(1:3); set(7, 'visible', 'on');",
    FIGURE_7 + "); plot(1:3); shg;",
    FIGURE_7 + "); plot(1:3); drawnow; figure(7);",
    FIGURE_7 + ", 'visible', 'on'); plot(1:3);",
    "set(0, 'defaultfigurevisible', 'on');" + FIGURE_7 + "); plot(1:3);",
])
def test_figures_stay_invisible(session, showing):
    try:
        session.eval(f"close all; {showing} visible_ = get(7, 'visible');")
    finally:
        session.eval("set(0, 'defaultfigurevisible', 'off');")
    assert session["visible_"] == "off"
    assert [p.size for p in session.figures()] == [(200, 100)]


def test_the_screen_is_a_desktop_screen(session):
    session.eval("dpi_ = get(0, 'screenpixelsperinch'); screen_ = get(0, 'screensize');"
                 "depth_ = get(0, 'screendepth');")
    assert session["dpi_"] == 96 and session["depth_"] == 24
    assert list(np.ravel(session["screen_"])) == [1, 1, 1920, 1080]


def coloured_edge(pixels):
    """Pixels along a red line's edges that are neither red nor white: its anti-aliasing."""
    return ((pixels[..., 0] > 200) & (pixels[..., 1] > 40) & (pixels[..., 1] < 200)).sum()


@pytest.mark.parametrize("smoothing", ["on", "off"])
def test_anti_aliasing_follows_graphicssmoothing(session, smoothing):
    pixels, = pictures_of(session, f"set(gcf, 'graphicssmoothing', '{smoothing}');" + BARE_AXES
                          + "plot([0 1], [0.1 0.7], 'r', 'linewidth', 2); axis([0 1 0 1]); "
                          "axis off;")
    assert reddish(pixels).sum() > 300
    if smoothing == "on":
        assert coloured_edge(pixels) > 200
    else:
        assert coloured_edge(pixels) == 0


def test_text_draws_no_stray_lines(session):
    # Text is drawn as a textured rectangle: nothing of it may show outside its glyphs' rows.
    pixels, = pictures_of(session, "axis off; title('Eg', 'fontsize', 40);", (300, 200))
    marked = not_white(pixels)
    top, bottom, left, right = extent(marked)
    assert bottom - top < 50 and right - left < 80
    rows = marked.any(axis=1)[top: bottom + 1]
    assert rows.all(), "a stray line apart from the text"


def test_an_empty_figure_is_blank_at_its_size(session):
    pixels, = pictures_of(session, "", (123, 45))
    assert pixels.shape == (45, 123, 3) and (pixels == 255).all()


# print -r: Octave draws the figure's paper size (its position size at the screen's 96 pixels
# per inch) at the resolution asked; -r0 is the screen's.
@pytest.mark.parametrize("resolution, scale", [("-r96", 1), ("-r192", 2), ("-r48", 0.5),
                                               ("-r0", 1), (None, 150 / 96)])
def test_print_honours_resolution_and_position_size(session, tmp_path, resolution, scale):
    target = tmp_path / "sized.png"
    option = f"'{resolution}', " if resolution else ""
    session.eval(f"close all; figure('position', [0 0 320 240]); plot(1:3, 'r');"
                 f"print({option}'-dpng', '{target}'); close all;")
    with Image.open(target) as picture:
        width, height = picture.size
    assert abs(width - 320 * scale) <= 2 and abs(height - 240 * scale) <= 2


def test_getframe_and_saveas(session, tmp_path):
    target = tmp_path / "saved.png"
    session.eval("close all; figure('position', [0 0 330 220]);" + BARE_AXES +
                 "plot([0 1], [0.5 0.5], 'b', 'linewidth', 5); axis([0 1 0 1]); axis off;"
                 f"f_ = getframe(gcf); frame_ = f_.cdata; saveas(gcf, '{target}'); close all;")
    frame = np.asarray(session["frame_"], dtype=np.uint8)
    assert frame.shape == (220, 330, 3)
    top, bottom, _, _ = extent(bluish(frame))
    assert abs((top + bottom) / 2 - 110) < 4
    with open(target, "rb") as saved:
        assert bluish(rgb(saved.read())).sum() > 100


def thick_red(pixels):
    return (pixels[..., 0] > 180) & (pixels[..., 1] < 120) & (pixels[..., 2] < 120)  # jpeg blurs


def thick_dark(pixels):
    return np.all(pixels < 120, axis=-1)


# Each format, its reader, and what the plotted line looks like in it (-deps is black and white).
FORMATS = {"png": thick_red, "jpg": thick_red, "svg": thick_red, "pdf": thick_red,
           "eps": thick_dark, "epsc": thick_red}


@pytest.mark.parametrize("device", sorted(FORMATS))
def test_every_print_format_opens_in_its_reader_with_the_plot_in_it(session, tmp_path, device):
    extension = device.rstrip("c")
    target = tmp_path / f"plot.{extension}"
    session.eval("close all; figure('position', [0 0 400 300]);"
                 "plot(1:10, 'r', 'linewidth', 4); title('\\alpha^2 ünï');"
                 f"print('-d{device}', '{target}'); close all;")
    pixels = READERS[extension](target, tmp_path)
    assert pixels.shape[0] > 50 and pixels.shape[1] > 50
    assert 0.005 < not_white(pixels).mean() < 0.9
    assert FORMATS[device](pixels).sum() > 50


@pytest.mark.parametrize("statement", [
    "figure('position', [0 0 20000 20000]); plot(1:3); frame_ = getframe(gcf);",
    "figure('position', [0 0 20000 300]); plot(1:3); print('-dpng', '{target}');",
    "figure('position', [0 0 560 420]); plot(1:3); print('-r3000', '-dpng', '{target}');",
    "figure('position', [0 0 30000 300]); plot(1:3); print('-dsvg', '{target}');",
])
def test_huge_sizes_are_an_error_naming_the_limit(session, tmp_path, statement):
    with pytest.raises(tellurix.EngineError, match="GL_MAX_RENDERBUFFER_SIZE"):
        session.eval("close all;" + statement.format(target=tmp_path / "huge"))
    assert list(tmp_path.iterdir()) == []
    session.eval("close all; figure('position', [0 0 100 80]); plot(1:3);")
    assert [p.size for p in session.figures()] == [(100, 80)]


@pytest.mark.parametrize("statement", [
    "figure('position', [0 0 16384 16384]); plot(1:3); pictures_ = __engine_figures__(false);",
    "figure('position', [0 0 16384 1100]); plot(1:3); frame_ = getframe(gcf);",
    "figure('position', [0 0 560 420]); plot(1:3); print('-r1200', '-dpng', '{target}');",
])
def test_pictures_beyond_the_drawable_size_are_an_error_naming_it(session, tmp_path, statement):
    # Within OpenGL's renderbuffers, but more pixels than are drawn in a bounded time.
    with pytest.raises(tellurix.EngineError, match="largest picture drawn here is 4096 x 4096"):
        session.eval("close all;" + statement.format(target=tmp_path / "huge.png"), timeout=60)
    assert list(tmp_path.iterdir()) == []
    session.eval("close all;")


def test_figures_that_are_too_large_for_figures_fail_and_stay_open(session):
    session.eval("close all; figure('position', [0 0 30000 100]); plot(1:3);")
    with pytest.raises(tellurix.EngineError, match="GL_MAX_RENDERBUFFER_SIZE"):
        session.figures()
    session.eval("open_ = numel(findall(0, 'type', 'figure')); close all;")
    assert session["open_"] == 1


def server_maps(session):
    session.eval("pid_ = getpid();")
    with open(f"/proc/{int(session['pid_'])}/maps") as maps:
        return maps.read()


def test_opengl_starts_at_the_first_figure_not_before():
    with tellurix.Session() as fresh:
        assert "libEGL_mesa" not in server_maps(fresh)
        fresh.eval("x = magic(4); close all;")
        assert "libEGL_mesa" not in server_maps(fresh)
        fresh.eval("plot(1:3);")
        assert "libEGL_mesa" in server_maps(fresh)


def test_without_opengl_gnuplot_draws_after_one_warning(monkeypatch, capfd):
    # The EGL loader (glvnd) finds no vendor library: as on a machine without Mesa's OpenGL.
    # (Hiding Mesa's drivers with LIBGL_DRIVERS_PATH no longer does: from Mesa 24 they are
    # built into its EGL library.)
    monkeypatch.setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json")
    with tellurix.Session() as fallen:
        capfd.readouterr()
        fallen.eval("plot(1:3, 'r', 'linewidth', 3); first_ = get(gcf, '__graphics_toolkit__');")
        warned = capfd.readouterr()
        assert (warned.out + warned.err).count("figures are drawn by gnuplot") == 1
        fallen.eval("figure; plot(1:3, 'b', 'linewidth', 3); toolkit_ = graphics_toolkit();")
        again = capfd.readouterr()
        assert "gnuplot" not in again.out + again.err
        assert fallen["first_"] == "gnuplot" and fallen["toolkit_"] == "gnuplot"
        red, blue = fallen.figures()
        assert reddish(rgb(red.png)).any() and bluish(rgb(blue.png)).any()


def server_rss_mb(session):
    session.eval("pid_ = getpid();")
    with open(f"/proc/{int(session['pid_'])}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024


@measures_memory
def test_a_thousand_figures_drawn_and_closed_grow_the_server_little():
    loop = ("for k = 1:{}, figure('position', [0 0 400 300]); plot(rand(100, 1)); "
            "title(sprintf('figure %d', k)); pictures_ = __engine_figures__(true); end;")
    with tellurix.Session() as fresh:
        fresh.eval(loop.format(50))
        before = server_rss_mb(fresh)
        fresh.eval(loop.format(1000))
        growth = server_rss_mb(fresh) - before
        assert growth < 50, f"the server grew by {growth:.1f} MB"
