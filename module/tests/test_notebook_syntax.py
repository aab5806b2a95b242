"""The kernel's reading of Octave code: whether a cell is finished (blocks, brackets, strings,
comments, continuations, command syntax) and which name the cursor is on."""
import pytest

from tellurix_kernel.syntax import completeness, name_at, name_before

COMPLETE = "complete", ""
INVALID = "invalid", ""
MORE = "incomplete", ""  # open brackets, continuations: no block to indent for

CELLS = {
    # blocks
    "statement": ("x = 1;", COMPLETE),
    "open if": ("if x > 0", ("incomplete", "  ")),
    "closed if": ("if x\n  y = 1;\nelse\n  y = 2;\nend", COMPLETE),
    "nested, inner open": ("for k = 1:3\n  while k\n", ("incomplete", "    ")),
    "nested, inner closed": ("for k = 1:3\n  while k\n  endwhile\n", ("incomplete", "  ")),
    "function without end": ("function y = f(x)\n  y = x;", ("incomplete", "  ")),
    "function with endfunction": ("function y = f(x)\n  y = x;\nendfunction", COMPLETE),
    "do until": ("do\n  x++;\nuntil x > 3", COMPLETE),
    "try catch": ("try\n  x\ncatch err\n  y\nend_try_catch", COMPLETE),
    "switch": ("switch s\n  case 1\n    x = 1;\n  otherwise\n    x = 2;\nendswitch", COMPLETE),
    "unwind_protect": ("unwind_protect\n  x\nunwind_protect_cleanup\n  y\nend_unwind_protect",
                       COMPLETE),
    "one-line block": ("if x, y = 1; end", COMPLETE),
    "classdef sections": ("classdef A\n  properties\n    p\n  end\n  methods\n",
                          ("incomplete", "    ")),
    "methods outside classdef is a call": ("m = methods(obj);", COMPLETE),
    "stray end": ("end", INVALID),
    "wrong closer": ("if x\nendwhile", INVALID),
    # end as an index, a field, a word
    "end in an index": ("x(end) = x(end - 1);", COMPLETE),
    "end in braces": ("c{end + 1} = 2;", COMPLETE),
    "field named end": ("s.end = 1;", COMPLETE),
    "command syntax": ("help if", COMPLETE),
    "command syntax then block": ("hold on; if x", ("incomplete", "  ")),
    "command syntax, quoted keywords": ("disp 'for each item'", COMPLETE),
    "command syntax, quoted escape": ("fprintf 'while\\n'", COMPLETE),
    "command syntax, option then text": ("format long\nwarning off 'if'", COMPLETE),
    "case of a quoted keyword": ("switch s\n  case 'for'\n    x = 1;\nend", COMPLETE),
    "case of quoted keywords in braces": ("switch s\n  case {'if', 'end'}\n    x = 1;\nend",
                                          COMPLETE),
    "case then open block": ("switch s\n  case 'do'\n    if x", ("incomplete", "    ")),
    "binary operator with spaces is no command": ("x = 1;\ny = x - 1;\nif y' > 0", ("incomplete", "  ")),
    "call with a space before its parenthesis": ("disp ('for')", COMPLETE),
    # brackets
    "open bracket": ("x = [1 2", MORE),
    "matrix over lines": ("x = [1 2\n3 4];", COMPLETE),
    "mismatched bracket": ("x = (1]", INVALID),
    "stray closer": ("x = 1)", INVALID),
    # strings and transposes
    "keywords in a string": ("s = 'if for while';", COMPLETE),
    "doubled quote": ("disp('it''s')", COMPLETE),
    "escaped double quote": ('s = "a\\"b if";', COMPLETE),
    "unterminated string": ("s = 'abc", INVALID),
    "string cannot span lines": ("s = 'abc\ndef'", INVALID),
    "transposes": ("a = b' + c.' * d(1)';", COMPLETE),
    "string after a space in brackets": ("a = [b' 'if']", COMPLETE),
    # comments and continuations
    "keyword in a comment": ("x = 1; % if", COMPLETE),
    "hash comment": ("# for", COMPLETE),
    "block comment": ("%{\nif\n%}\nx = 1;", COMPLETE),
    "open block comment": ("%{\nif", MORE),
    "nested block comments": ("#{\n#{\nif\n#}\n#}", COMPLETE),
    "continuation": ("x = 1 + ...", MORE),
    "continuation with comment": ("x = 1 + ... the rest\n", MORE),
    "continued and finished": ("x = 1 + ...\n  2;", COMPLETE),
}


@pytest.mark.parametrize("case", sorted(CELLS))
def test_completeness(case):
    code, expected = CELLS[case]
    assert completeness(code) == expected


@pytest.mark.parametrize("code, cursor, typed", [
    ("x = linsp", 9, "linsp"),
    ("linsp(1)", 5, "linsp"),
    ("st.fi", 5, "st.fi"),
    ("st.", 3, "st."),
    ("x = 1 + ", 8, ""),
    ("x = 2", 5, ""),
])
def test_name_before_the_cursor(code, cursor, typed):
    assert name_before(code, cursor) == typed


# What comes before the name: a long run of text must not change which name is found.
LONG_RUNS = {
    "a quoted hex literal": ("x = '" + "a1" * 16000 + "'", "", None),
    "a hex number": ("x = 0x" + "a1" * 16000, "x" + "a1" * 16000, None),
    "fields": ("s" + ".f" * 16000 + ".g", "s" + ".f" * 16000 + ".g", "g"),
    "digits then a name": ("y = " + "7" * 32000 + " + name", "name", "name"),
}


@pytest.mark.parametrize("case", sorted(LONG_RUNS))
def test_names_at_the_end_of_a_long_cell(case):
    code, typed, name = LONG_RUNS[case]
    assert name_before(code, len(code)) == typed
    assert name_at(code, len(code)) == name


@pytest.mark.parametrize("code, cursor, name", [
    ("y = sum(x)", 5, "sum"),
    ("y = sum(x)", 4, "sum"),
    ("y = sum(x)", 7, "sum"),
    ("sum", 3, "sum"),
    ("1 + 2", 5, None),
    ("", 0, None),
])
def test_name_at_the_cursor(code, cursor, name):
    assert name_at(code, cursor) == name
