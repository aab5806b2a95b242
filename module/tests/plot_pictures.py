"""Reading plots back: pictures from a session and printed files, decoded to pixels, and
colour tests on them."""
import io
import subprocess

import numpy as np
from PIL import Image

import tellurix


def engine_figures(handle, close=True):
    """The session's open figures as (number, PNG bytes) pairs, lowest number first."""
    flag = "true" if close else "false"
    tellurix.eval(handle, f"pictures_ = __engine_figures__({flag}); count_ = numel(pictures_);")
    found = []
    for i in range(1, int(tellurix.get(handle, "count_").item()) + 1):
        tellurix.eval(handle, f"number_ = pictures_{{{i}}}.number; bytes_ = double(pictures_{{{i}}}.png);")
        png = bytes(tellurix.get(handle, "bytes_").astype(np.uint8))
        found.append((int(tellurix.get(handle, "number_").item()), png))
    tellurix.eval(handle, "clear pictures_ count_ number_ bytes_;")
    return found


def rgb(png):
    """Height x width x 3 uint8 pixels of PNG bytes."""
    with Image.open(io.BytesIO(png)) as picture:
        return np.asarray(picture.convert("RGB"))


def size(png):
    """(width, height) as the PNG's own header states it."""
    with Image.open(io.BytesIO(png)) as picture:
        assert picture.format == "PNG"
        return picture.size


def reddish(pixels):
    return (pixels[..., 0] > 180) & (pixels[..., 1] < 100) & (pixels[..., 2] < 100)


def bluish(pixels):
    return (pixels[..., 2] > 180) & (pixels[..., 0] < 100) & (pixels[..., 1] < 100)


def not_white(pixels):
    return np.any(pixels < 235, axis=-1)


def read_png(path, tmp_path=None):
    """Pixels of a PNG or JPEG file."""
    with open(path, "rb") as file:
        return rgb(file.read())


def render_svg(path, tmp_path):
    out = tmp_path / "from-svg.png"
    subprocess.run(["rsvg-convert", "-o", str(out), str(path)], check=True, timeout=60)
    return read_png(out)


def render_pdf(path, tmp_path):
    subprocess.run(["pdftoppm", "-png", "-r", "50", "-singlefile", str(path),
                    str(tmp_path / "from-pdf")], check=True, timeout=60)
    return read_png(tmp_path / "from-pdf.png")


def render_eps(path, tmp_path):
    out = tmp_path / "from-eps.png"
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r50",
                    "-sDEVICE=png16m", f"-sOutputFile={out}", str(path)], check=True, timeout=60)
    return read_png(out)


# Each print format's reader: the file's pixels (what it converts the file to goes in tmp_path).
READERS = {"png": read_png, "jpg": read_png, "svg": render_svg, "pdf": render_pdf,
           "eps": render_eps}
