"""print with file names taken from data, in a session started cold and one served by a spare:
whatever the name, exactly that file is written or an error raised, and no command runs; a
resolution that is no number of dots per inch is refused."""
import os

import pytest

import tellurix
from test_spare_engines import assert_warm, wait_for_spare

# File names taken from data: each is a way out of the double quotes Octave's print puts a
# name in on its shell command lines. {marker} is a file that running a command would leave.
# The name given, and the file written where it is not that name: print adds the device's
# suffix to a name without a dot, as Octave's does.
FILE_NAMES = {
    "dollar substitution": ("x$(touch {marker}).{ext}", None),
    "backquotes": ("x`touch {marker}`.{ext}", None),
    "quote, semicolons": ('x";touch {marker};".{ext}', None),
    "double quote": ('a "quoted" name.{ext}', None),
    "single quote, spaces": ("it's a plot.{ext}", None),
    "no extension, semicolon": ("plot;touch {marker}", "plot;touch {marker}.{ext}"),
}
# How a figure reaches a file: the statement, given the file name's variable `name`.
FILE_WRITERS = {
    "OpenGL pdf": ("pdf", "print('-dpdf', name);"),
    "OpenGL svg": ("svg", "print('-dsvg', name);"),
    "gnuplot png": ("png", "graphics_toolkit(gcf, 'gnuplot'); print('-dpng', name);"),
    "saveas png": ("png", "saveas(gcf, name, 'png');"),
}
MAGIC = {"pdf": b"%PDF", "svg": b"<?xml", "png": b"\x89PNG"}


@pytest.fixture(scope="module", params=["cold", "warm"])
def printing_session(request):
    """A session started cold, or served by a spare made before it was asked for."""
    warm = request.param == "warm"
    if warm:
        tellurix.set_idle_engines(1)
        tellurix.warm_up()
        wait_for_spare()
    try:
        with tellurix.Session() as session:
            if warm:
                assert_warm(session)
            yield session
    finally:
        tellurix.set_idle_engines(0)


@pytest.mark.parametrize("writer", sorted(FILE_WRITERS))
@pytest.mark.parametrize("name", sorted(FILE_NAMES))
def test_a_file_name_is_a_name_never_a_command(printing_session, tmp_path, name, writer):
    ext, statement = FILE_WRITERS[writer]
    marker = "ran"
    given, written = FILE_NAMES[name]
    file_name = given.format(marker=marker, ext=ext)
    written = (written or given).format(marker=marker, ext=ext)
    printing_session["name"] = file_name
    printing_session["folder"] = str(tmp_path)
    printing_session.eval("previous__ = cd(folder); figure('visible', 'off', 'position', "
                          f"[0 0 200 150]); plot(1:3); {statement}")
    printing_session.eval("close all; cd(previous__);")
    # Exactly that file, of that format, and nothing else: no command ran.
    assert sorted(os.listdir(tmp_path)) == [written]
    with open(tmp_path / written, "rb") as picture:
        assert picture.read(8).startswith(MAGIC[ext])


@pytest.mark.parametrize("resolution", ["-rNaN", "-r-5", "-rInf", "-rabc"])
def test_print_refuses_a_resolution_that_is_no_positive_number(printing_session, tmp_path,
                                                              resolution):
    printing_session.eval("figure('visible', 'off'); plot(1:3);")
    with pytest.raises(tellurix.EngineError, match=f"resolution.*{resolution[2:]}"):
        printing_session.call("print", "-dpng", resolution, str(tmp_path / "p.png"))
    printing_session.eval("close all;")
    assert not (tmp_path / "p.png").exists()
