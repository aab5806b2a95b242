"""The built documentation: every page parses, every picture and link on it is there, the
demos' screenshots show the demos, and every public class of Ondrel has its page.

Reads what `make docs` left in build/docs (DOCS_OUTPUT_DIR).
"""
import os
import re
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import unquote, urlsplit
from xml.etree import ElementTree

import pytest
from PIL import Image

from pictures import drawn_fraction

SOURCE = Path(__file__).resolve().parents[2]
SITE = Path(os.environ["DOCS_OUTPUT_DIR"])
DEMOS = ["tetheredLens", "backdropPicture", "cutawaySheet", "basisSwap", "quickSketch",
         "binocularScene"]
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# Elements whose end tag HTML lets a page leave out.
OPTIONAL_END = {"p", "li", "dt", "dd", "tr", "td", "th", "thead", "tbody", "option"}


class Page(HTMLParser):
    """One page: its links, pictures and anchors, and whether its elements nest properly."""

    def __init__(self, path):
        super().__init__()
        self.path, self.links, self.images, self.ids, self.errors = path, [], [], set(), []
        self._open = []
        self.feed(path.read_text(encoding="utf-8"))
        self.close()
        left = [t for t in self._open if t not in OPTIONAL_END]
        if left:
            self.errors.append(f"never closed: {left}")

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ("id", "name"):
            if attrs.get(key):
                self.ids.add(attrs[key])
        if tag == "a" and attrs.get("href"):
            self.links.append(attrs["href"])
        if tag in ("img", "script") and attrs.get("src"):
            (self.images if tag == "img" else self.links).append(attrs["src"])
        if tag == "link" and attrs.get("href"):
            self.links.append(attrs["href"])
        if tag not in VOID:
            self._open.append(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if tag not in self._open:
            self.errors.append(f"</{tag}> closes nothing (line {self.getpos()[0]})")
            return
        while self._open and self._open[-1] != tag:
            unclosed = self._open.pop()
            if unclosed not in OPTIONAL_END:
                self.errors.append(f"<{unclosed}> left open by </{tag}> (line {self.getpos()[0]})")
        self._open.pop()

    def local(self, reference):
        """The file and fragment a reference on this page points to; None when it is external."""
        parts = urlsplit(reference)
        if parts.scheme or parts.netloc or reference.startswith("javascript:"):
            return None
        target = (self.path.parent / unquote(parts.path)).resolve() if parts.path else self.path
        return target, parts.fragment


PAGES = sorted(SITE.rglob("*.html"))


@pytest.fixture(scope="module")
def pages():
    return {path: Page(path) for path in PAGES}


def doxygen_summary_link(page, target, fragment):
    """Doxygen's own summary line at the top of a class page links each section by name, also
    "Classes" when the only nested class is private and so never shown (Ondrel::DrawTarget)."""
    return target == page and fragment == "nested-classes"


def test_the_front_page_links_both_sites():
    front = Page(SITE / "index.html")
    assert not front.errors
    targets = {front.local(link)[0] for link in front.links}
    assert SITE / "tellurix" / "index.html" in targets
    assert SITE / "ondrel" / "index.html" in targets


def test_every_page_parses(pages):
    broken = {str(p.relative_to(SITE)): page.errors for p, page in pages.items() if page.errors}
    assert not broken


def test_every_picture_and_link_is_there(pages):
    missing = []
    for path, page in pages.items():
        for reference in page.images + page.links:
            local = page.local(reference)
            if local is None:
                continue
            target, fragment = local
            if not target.exists():
                missing.append(f"{path.relative_to(SITE)}: {reference}")
            elif (fragment and target.suffix == ".html" and fragment not in pages[target].ids
                  and not doxygen_summary_link(path, target, fragment)):
                missing.append(f"{path.relative_to(SITE)}: {reference} (no such anchor)")
        for image in page.images:
            local = page.local(image)
            if local and local[0].exists():
                if local[0].suffix == ".svg":
                    ElementTree.parse(local[0])
                else:
                    with Image.open(local[0]) as picture:
                        picture.verify()
    assert not missing


@pytest.mark.parametrize("demo", DEMOS)
def test_each_demo_is_shown_by_its_screenshot(pages, demo):
    page = pages[SITE / "ondrel" / "demos.html"]
    shown = {page.local(image)[0] for image in page.images}
    shot = SITE / "ondrel" / f"{demo}.png"
    assert shot in shown
    with Image.open(shot) as image:
        assert image.size == (600, 400)
        assert drawn_fraction(image) > 0.005, f"{demo}'s screenshot is blank"


def test_every_guide_page_is_built():
    for page in (SOURCE / "docs" / "tellurix").glob("*.rst"):
        assert (SITE / "tellurix" / f"{page.stem}.html").exists(), page.name
    for page in (SOURCE / "docs" / "ondrel").glob("*.md"):
        label = re.search(r"\{#(\w+)\}", page.read_text(encoding="utf-8")).group(1)
        name = "index" if label == "mainpage" else label
        assert (SITE / "ondrel" / f"{name}.html").exists(), page.name


# Scopes in a header: a namespace opening, a class or struct definition (an enum class is
# neither: Doxygen gives it no page of its own), any other brace.
TOKEN = re.compile(r"namespace\s+([\w:]+)\s*\{|(?<!enum )\b(class|struct)\s+(\w+)\b[^;{()]*\{|[{}]")


def public_classes():
    """Doxygen's page for each class or struct a public header defines in a namespace (or none)."""
    found = []
    for header in sorted((SOURCE / "ondrel" / "include" / "ondrel").glob("*.h")):
        text = re.sub(r"//.*", "", header.read_text(encoding="utf-8"))
        scopes = []  # a namespace's name, or None for any other brace
        for match in TOKEN.finditer(text):
            namespace, kind, name = match.groups()
            if namespace:
                scopes.append(namespace)
            elif kind:
                if None not in scopes:
                    prefix = "".join(s.replace("::", "_1_1") + "_1_1" for s in scopes)
                    found.append(f"{kind}{prefix}{name}.html")
                scopes.append(None)
            elif match.group(0) == "{":
                scopes.append(None)
            elif scopes:
                scopes.pop()
    return found


def test_every_public_class_of_ondrel_has_its_reference_page():
    classes = public_classes()
    assert "classOndrel.html" in classes and "classondrel_1_1Camera.html" in classes
    missing = [page for page in classes if not (SITE / "ondrel" / page).exists()]
    assert not missing
