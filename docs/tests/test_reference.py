"""The tellurix reference lists every public name the package has, with the docstring help()
shows for it, and nothing that is gone.

Compared with the module itself (dir(tellurix), each class's own members) and with every
helper module the package ships (module/python), so a name added anywhere without its entry
in docs/tellurix/reference.rst, or without a docstring, fails here.
"""
import html
import importlib
import inspect
import os
import re
from html.parser import HTMLParser
from pathlib import Path

import pytest
from sphinx.util.inventory import InventoryFile

import tellurix

SOURCE = Path(__file__).resolve().parents[2]
SITE = Path(os.environ["DOCS_OUTPUT_DIR"]) / "tellurix"
HELPERS = sorted(p.stem if p.is_file() else p.name
                 for p in (SOURCE / "module" / "python").iterdir()
                 if (p.suffix == ".py" or (p / "__init__.py").exists()))


def public(names):
    return {n for n in names if not n.startswith("_")}


def module_names():
    """Every public name of tellurix, and each public member its own classes define."""
    names = {f"tellurix.{n}" for n in public(dir(tellurix))}
    for name in public(dir(tellurix)):
        value = getattr(tellurix, name)
        if inspect.isclass(value) and value.__module__ == "tellurix":
            names |= {f"tellurix.{name}.{m}" for m in public(vars(value))}
    return names


def helper_names(module_name):
    module = importlib.import_module(module_name)
    assert hasattr(module, "__all__"), f"{module_name} must say what is public in __all__"
    return {f"{module_name}.{n}" for n in module.__all__}


def resolve(dotted):
    """The object a dotted name names: its longest importable prefix, then attributes."""
    parts = dotted.split(".")
    for split in range(len(parts), 0, -1):
        try:
            value = importlib.import_module(".".join(parts[:split]))
        except ImportError:
            continue
        for part in parts[split:]:
            value = getattr(value, part)
        return value
    raise ImportError(dotted)


@pytest.fixture(scope="module")
def inventory():
    with open(SITE / "objects.inv", "rb") as stream:
        found = InventoryFile.load(stream, "", lambda base, uri: uri)
    return {name: location for kind, entries in found.items() if kind.startswith("py:")
            for name, (_, _, location, _) in entries.items()}


class TextOf(HTMLParser):
    """A page's text, without tags or scripts."""

    def __init__(self):
        super().__init__()
        self.parts, self._skip = [], 0

    def handle_starttag(self, tag, attrs):
        self._skip += tag in ("script", "style")

    def handle_endtag(self, tag):
        self._skip -= tag in ("script", "style")

    def handle_data(self, data):
        if not self._skip:
            self.parts.append(data)


def words(text):
    """Text compared word for word: layout, markup quotes and emphasis marks left out."""
    return " ".join(re.sub(r"[`*]", "", html.unescape(text)).split())


def page_text(path):
    parser = TextOf()
    parser.feed(path.read_text(encoding="utf-8"))
    return words(" ".join(parser.parts))


def test_every_public_name_of_the_module_is_in_the_reference(inventory):
    missing = sorted(module_names() - set(inventory))
    assert not missing, f"add these to docs/tellurix/reference.rst: {missing}"


@pytest.mark.parametrize("module_name", HELPERS)
def test_every_helper_module_and_its_public_names_are_in_the_reference(inventory, module_name):
    assert module_name in inventory, f"{module_name} has no reference; give it a page"
    missing = sorted(helper_names(module_name) - set(inventory))
    assert not missing, f"not in the reference: {missing}"


def test_the_reference_lists_nothing_that_is_gone(inventory):
    stale = []
    for name in inventory:
        try:
            resolve(name)
        except (ImportError, AttributeError):
            stale.append(name)
    assert not stale, f"the reference documents names that are gone: {stale}"


def test_every_documented_name_has_a_docstring(inventory):
    undocumented = [name for name in sorted(inventory)
                    if name != "tellurix.__version__" and not inspect.getdoc(resolve(name))]
    assert not undocumented, f"no docstring: {undocumented}"


def test_the_reference_shows_the_docstrings_help_shows(inventory):
    texts = {}
    for name in sorted(module_names()) + [n for m in HELPERS for n in sorted(helper_names(m))]:
        page = SITE / inventory[name].split("#")[0]
        text = texts.setdefault(page, page_text(page))
        doc = inspect.getdoc(resolve(name))
        assert words(doc) in text, f"{name}: the reference does not show its docstring"
    module_doc = words(tellurix.__doc__)
    assert module_doc in texts[SITE / inventory["tellurix.Session"].split("#")[0]]
