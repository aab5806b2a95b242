"""Text both ways: str as UTF-8, bytes as bytes, char arrays back as str."""
import numpy as np
import pytest

import tellurix


def char_codes(engine, name):
    tellurix.eval(engine, f"codes = double({name}); shape = size({name});")
    return tellurix.get(engine, "codes").tolist(), tellurix.get(engine, "shape").tolist()


class Label(str):
    """A str subclass: still text."""


# (value put, bytes Octave holds, str get gives back)
TEXTS = [
    ("hello", b"hello", "hello"),
    ("a", b"a", "a"),
    ("caf\u00e9 \u2603 \U0001F600", "caf\u00e9 \u2603 \U0001F600".encode(),
     "caf\u00e9 \u2603 \U0001F600"),
    ("ab\0cd", b"ab", "ab"),
    (b"raw bytes", b"raw bytes", "raw bytes"),
    (b"\xff\xfe", b"\xff\xfe", "\udcff\udcfe"),
    ("\udcff\udcfe", b"\xff\xfe", "\udcff\udcfe"),
    (Label("sub"), b"sub", "sub"),
    ("line\nfeed\ttab", b"line\nfeed\ttab", "line\nfeed\ttab"),
]


@pytest.mark.parametrize("value, held, back", TEXTS, ids=[repr(t[0]) for t in TEXTS])
def test_text_round_trip(engine, value, held, back):
    tellurix.put(engine, "s", value)
    codes, shape = char_codes(engine, "s")
    assert bytes(int(c) for c in codes) == held
    assert shape == [1, len(held)]
    tellurix.eval(engine, "is_char = double(ischar(s));")
    assert tellurix.get(engine, "is_char").tolist() == [1.0]
    text = tellurix.get(engine, "s")
    assert type(text) is str and text == back


def test_empty_string(engine):
    tellurix.put(engine, "s", "")
    _, shape = char_codes(engine, "s")
    assert shape[1] == 0
    assert tellurix.get(engine, "s") == ""


@pytest.mark.parametrize("statement, text", [
    ("s = 'plain';", "plain"),
    ("s = ['ab', char(0), 'cd'];", "ab"),                 # text up to the first NUL
    ("s = ['ab'; 'cd'];", "acbd"),                        # rows read column by column
    ("s = ['abc'; 'def'; 'ghi'];", "adgbehcfi"),
    ("s = char([206 187]);", "\u03bb"),                   # UTF-8 bytes from Octave
    ("s = repmat('xy', 1, 50000);", "xy" * 50000),
    ("s = '';", ""),
    ("s = zeros(0, 3, 'like', 'a');", ""),
])
def test_char_arrays_built_by_octave(engine, statement, text):
    tellurix.eval(engine, statement)
    assert tellurix.get(engine, "s") == text


def test_lone_surrogate_that_is_no_escaped_byte(engine):
    with pytest.raises(UnicodeEncodeError):
        tellurix.put(engine, "s", "bad \ud800")


def test_numeric_text_is_not_a_string(engine):
    # A NumPy array of character codes is numbers, not text.
    tellurix.put(engine, "n", np.frombuffer(b"AB", dtype=np.uint8))
    assert tellurix.get(engine, "n").tolist() == [65.0, 66.0]
