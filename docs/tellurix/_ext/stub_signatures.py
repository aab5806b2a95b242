"""Signatures for autodoc from the module's stub file, tellurix.pyi.

The built extension gives autodoc its docstrings (the text help() shows), but a C function's
own signature is at best its names, at worst nothing. The stub says what every function and
method takes and returns, with types, so the reference shows that. A function or method the
reference documents without a signature in the stub is a warning: the stub has fallen behind.
"""
import ast
import copy
from pathlib import Path

from sphinx.util import logging

logger = logging.getLogger(__name__)


def _without_self(arguments: ast.arguments) -> ast.arguments:
    arguments = copy.deepcopy(arguments)
    if arguments.posonlyargs:
        arguments.posonlyargs.pop(0)
    elif arguments.args:
        arguments.args.pop(0)
    return arguments


def _signature(function: ast.FunctionDef, method: bool):
    arguments = _without_self(function.args) if method else function.args
    returns = ast.unparse(function.returns) if function.returns is not None else None
    return "(" + ast.unparse(arguments) + ")", returns


def read_stub(path: Path, module: str) -> dict:
    """Maps each dotted name the stub defines a function for to (signature, return annotation).

    A class maps to its __init__'s signature, without self and with no return annotation.
    """
    tree = ast.parse(path.read_text(encoding="utf-8"), filename=str(path))
    signatures = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            signatures[f"{module}.{node.name}"] = _signature(node, method=False)
        elif isinstance(node, ast.ClassDef):
            for member in node.body:
                if not isinstance(member, ast.FunctionDef):
                    continue
                if member.name == "__init__":
                    signatures[f"{module}.{node.name}"] = (_signature(member, True)[0], None)
                else:
                    signatures[f"{module}.{node.name}.{member.name}"] = _signature(member, True)
    return signatures


def _process_signature(app, what, name, obj, options, signature, return_annotation):
    stubbed = app.env.stub_signatures
    module = name.split(".", 1)[0]
    if module not in app.config.stub_signature_files:
        return None
    if name in stubbed:
        return stubbed[name]
    if what in ("function", "method"):
        logger.warning("%s has no signature in %s", name,
                       app.config.stub_signature_files[module], type="stub", subtype="missing")
    return None


def _load(app, env, docnames):
    env.stub_signatures = {}
    for module, path in app.config.stub_signature_files.items():
        env.stub_signatures.update(read_stub(Path(path), module))


def setup(app):
    # {module name: path of its .pyi}
    app.add_config_value("stub_signature_files", {}, "env")
    app.connect("env-before-read-docs", _load)
    app.connect("autodoc-process-signature", _process_signature)
    return {"parallel_read_safe": True, "env_version": 1}
