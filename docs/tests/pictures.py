"""What the documentation's tests read from a screenshot."""
from PIL import Image, ImageChops


def drawn_fraction(image):
    """The share of the pixels that differ from the background (the top-left corner's colour)."""
    image = image.convert("RGB")
    background = Image.new("RGB", image.size, image.getpixel((0, 0)))
    differing = ImageChops.difference(image, background).convert("L").point(lambda v: v > 24)
    return sum(differing.getdata()) / (image.width * image.height)
