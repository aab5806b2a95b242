"""What a statement prints reaches sys.stdout while the statement runs, line by line; its
error message still comes at the end, on sys.stderr; the engine's record of the output keeps
every byte whatever the pieces."""
import io
import sys
import time

import pytest

import tellurix


class StampedStream(io.TextIOBase):
    """Keeps each write with the time it arrived."""

    def __init__(self):
        self.pieces = []

    def write(self, text):
        self.pieces.append((time.monotonic(), text))
        return len(text)

    def text(self):
        return "".join(text for _, text in self.pieces)


def test_progress_lines_arrive_while_the_statement_runs(engine, monkeypatch):
    stream = StampedStream()
    monkeypatch.setattr(sys, "stdout", stream)
    tellurix.eval(engine, "for k = 1:4, printf('step %d\\n', k); pause(0.3); end")
    ended = time.monotonic()
    monkeypatch.undo()
    assert stream.text() == "".join(f"step {k}\n" for k in range(1, 5))
    first_line_at = next(t for t, text in stream.pieces if "step 1" in text)
    # Printed about 1.2 s before the statement's end; at the end would be 0 s.
    assert ended - first_line_at > 0.6


def test_partial_line_is_not_held_until_the_end(engine, monkeypatch):
    stream = StampedStream()
    monkeypatch.setattr(sys, "stdout", stream)
    tellurix.eval(engine, "printf('working...'); pause(0.8); printf('done\\n')")
    ended = time.monotonic()
    monkeypatch.undo()
    assert stream.text() == "working...done\n"
    assert ended - stream.pieces[0][0] > 0.4


@pytest.mark.parametrize("statement,stdout,stderr", [
    ("disp('before'); error('tellurix:test', 'it broke')", "before\n", "error: it broke\n"),
    ("printf('%s', char([0xC3 0xA9 0xE2 0x82 0xAC]))", "\u00e9\u20ac", ""),
    ("for k = 1:20000, printf('%05d\\n', k); end", "".join(f"{k:05d}\n" for k in range(1, 20001)), ""),
])
def test_whole_output_and_error_arrive_in_order(engine, monkeypatch, statement, stdout, stderr):
    out, err = io.StringIO(), io.StringIO()
    monkeypatch.setattr(sys, "stdout", out)
    monkeypatch.setattr(sys, "stderr", err)
    tellurix.eval(engine, statement)
    monkeypatch.undo()
    assert (out.getvalue(), err.getvalue()) == (stdout, stderr)


def test_multibyte_characters_split_across_pieces_survive(engine, monkeypatch):
    # Each character's bytes are printed apart, across pauses, so they arrive in pieces.
    out = io.StringIO()
    monkeypatch.setattr(sys, "stdout", out)
    tellurix.eval(engine, "b = [0xE2 0x82 0xAC]; for k = 1:3, fwrite(stdout, b(k)); pause(0.1); end")
    monkeypatch.undo()
    assert out.getvalue() == "\u20ac"
