"""Just enough of Octave's syntax for a notebook: whether a cell's blocks are all closed, and
the name at the cursor for completion and help."""
import re
from typing import List, Optional, Tuple

# Each block keyword with the words that may close it ("end" closes any of them).
CLOSERS = {
    "if": "endif", "for": "endfor", "parfor": "endparfor", "while": "endwhile",
    "switch": "endswitch", "try": "end_try_catch", "do": "until", "function": "endfunction",
    "unwind_protect": "end_unwind_protect", "spmd": "endspmd", "classdef": "endclassdef",
    "methods": "endmethods", "properties": "endproperties", "events": "endevents",
    "enumeration": "endenumeration",
}
# Blocks that open only inside a classdef; elsewhere these are ordinary functions.
CLASSDEF_SECTIONS = {"methods", "properties", "events", "enumeration"}
ENDINGS = set(CLOSERS.values()) | {"end"}
PAIRS = {")": "(", "]": "[", "}": "{"}
INDENT = "  "

WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"(?:\d+\.?\d*|\.\d+)(?:[eEdD][+-]?\d+)?[ij]?")
# A line that is only a block comment's opening or closing mark.
BLOCK_COMMENT = re.compile(r"[ \t]*([%#])([{}])[ \t]*(?:\n|$)")
CONTINUATION = re.compile(r"\.\.\.[^\n]*\n?")
# Octave's reading of `word blanks rest` at a statement's start: the rest is the command's
# text (`help if`, `disp 'for x'`) unless it starts an assignment, a call's parenthesis, or a
# binary operator with a blank after it (`a - b`), or the statement ends there.
COMMAND_WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*[ \t]+")
OPERATOR = re.compile(r"==|~=|!=|<=|>=|&&|\|\||\.\*|\./|\.\\|\.\^|[-+*/\\^|&<>~!:=]")
# Keywords after which a value starts: a quote there opens a string (`case 'for'`).
KEYWORDS = {"case", "otherwise", "elseif", "else", "catch", "unwind_protect_cleanup", "return",
            "break", "continue", "global", "persistent"}


def is_command_syntax(text: str, start: int) -> bool:
    """Whether the word at start begins a statement in command syntax."""
    word = COMMAND_WORD.match(text, start)
    if word is None:
        return False
    rest = word.end()
    if rest == len(text) or text[rest] in "\n;,%#(":
        return False
    operator = OPERATOR.match(text, rest)
    if operator is None:
        return True
    if operator.group() == "=":
        return False  # an assignment
    after = operator.end()
    return after < len(text) and text[after] not in " \t\n"


class Unfinished(Exception):
    """The text so far is a correct beginning: more lines would finish it."""


class Invalid(Exception):
    """No text that follows can make this correct."""


class _Scanner:
    """Walks the text once, tracking open blocks and brackets."""

    def __init__(self, text: str):
        self.text = text
        self.at = 0
        self.blocks: List[str] = []
        self.brackets: List[str] = []
        self.value_before = False  # a quote now would be a transpose, not a string
        self.statement_start = True

    def run(self) -> int:
        while self.at < len(self.text):
            self.step()
        if self.brackets:
            raise Unfinished()
        return len(self.blocks)

    def step(self) -> None:
        text, at = self.text, self.at
        char = text[at]
        if at == 0 or text[at - 1] == "\n":
            block = BLOCK_COMMENT.match(text, at)
            if block and block.group(2) == "{":
                self.skip_block_comment()
                return
        if char in "%#":
            self.skip_to_line_end()
        elif text.startswith("...", at):
            # The statement goes on on the next line, which has to come.
            self.at = CONTINUATION.match(text, at).end()
            if self.at == len(text):
                raise Unfinished()
        elif char in "\n;,":
            self.at += 1
            if not self.brackets or char != ",":
                self.value_before = False
            if not self.brackets:
                self.statement_start = True
        elif char in " \t\r":
            self.at += 1
            if self.brackets:
                self.value_before = False  # `[a 'b']`: a new element starts
        elif char == '"' or (char == "'" and not self.value_before):
            self.skip_string(char)
        elif char == "'":
            self.at += 1
        elif char in "([{":
            self.brackets.append(char)
            self.at += 1
            self.value_before = self.statement_start = False
        elif char in ")]}":
            if not self.brackets or self.brackets.pop() != PAIRS[char]:
                raise Invalid()
            self.at += 1
            self.value_before = True
        elif WORD.match(text, at):
            self.word(WORD.match(text, at))
        elif NUMBER.match(text, at):
            self.at = NUMBER.match(text, at).end()
            self.value_before, self.statement_start = True, False
        elif text.startswith(".'", at):
            self.at += 2
            self.value_before, self.statement_start = True, False
        else:
            self.at += 1  # an operator: what follows starts a value
            self.value_before = self.statement_start = False

    def word(self, match: "re.Match[str]") -> None:
        name = match.group()
        field = match.start() > 0 and self.text[match.start() - 1] == "."
        self.at = match.end()
        if self.brackets or field:
            self.value_before, self.statement_start = True, False
            return
        if name in CLOSERS and (name not in CLASSDEF_SECTIONS or self.blocks[-1:] == ["classdef"]):
            self.blocks.append(name)
        elif name in ENDINGS:
            if not self.blocks:
                raise Invalid()
            opened = self.blocks.pop()
            if name != "end" and name != CLOSERS[opened]:
                raise Invalid()
        elif name in KEYWORDS:
            self.value_before = self.statement_start = False
            return
        elif self.statement_start and is_command_syntax(self.text, match.start()):
            self.skip_command_words()
            return
        self.value_before = name not in CLOSERS and name not in ENDINGS
        self.statement_start = False

    def skip_command_words(self) -> None:
        # Words up to the end of the statement are text, keywords included (`help end`).
        while self.at < len(self.text) and self.text[self.at] not in "\n;,":
            if self.text[self.at] in "'\"":
                self.skip_string(self.text[self.at])
            else:
                self.at += 1
        self.value_before = False

    def skip_string(self, quote: str) -> None:
        text, at = self.text, self.at + 1
        while at < len(text):
            char = text[at]
            if char == "\n":
                raise Invalid()  # Octave's strings end on their line
            if quote == '"' and char == "\\":
                at += 2
                continue
            if char == quote:
                if text.startswith(quote, at + 1):
                    at += 2  # a doubled quote stands for itself
                    continue
                self.at = at + 1
                self.value_before, self.statement_start = True, False
                return
            at += 1
        raise Invalid()

    def skip_to_line_end(self) -> None:
        end = self.text.find("\n", self.at)
        self.at = len(self.text) if end < 0 else end

    def skip_block_comment(self) -> None:
        # Block comments nest; each mark stands alone on its line.
        depth, at = 0, self.at
        while at < len(self.text):
            mark = BLOCK_COMMENT.match(self.text, at)
            if mark:
                depth += 1 if mark.group(2) == "{" else -1
                at = mark.end()
                if depth == 0:
                    self.at = at
                    return
            else:
                end = self.text.find("\n", at)
                at = len(self.text) if end < 0 else end + 1
        raise Unfinished()


def completeness(code: str) -> Tuple[str, str]:
    """("complete" | "incomplete" | "invalid", indent for the next line), as a notebook's
    is_complete wants: blocks without their end or open brackets need more lines."""
    try:
        depth = _Scanner(code).run()
    except Unfinished:
        return "incomplete", ""
    except Invalid:
        return "invalid", ""
    return ("incomplete", INDENT * depth) if depth else ("complete", "")


# A name being typed, a variable, function or struct field path, read backwards from the
# cursor: a trailing dot, then names each ending (read backwards) in a letter or underscore.
# Matched from the cursor once, so a long run of text before it costs its length, not more.
TYPED_NAME_BACKWARDS = re.compile(r"\.?(?:[A-Za-z0-9_]*[A-Za-z_]\.)*[A-Za-z0-9_]*[A-Za-z_]")
NAME_CHARS = re.compile(r"[A-Za-z0-9_]*")


def name_before(code: str, cursor: int) -> str:
    """The name (or struct field path) that ends at the cursor, "" if none."""
    match = TYPED_NAME_BACKWARDS.match(code[:cursor][::-1])
    return match.group()[::-1] if match else ""


def name_at(code: str, cursor: int) -> Optional[str]:
    """The whole identifier under or just before the cursor, for help on it."""
    start = cursor - NAME_CHARS.match(code[:cursor][::-1]).end()
    end = NAME_CHARS.match(code, cursor).end() if cursor < len(code) else cursor
    name = code[start:end]
    return name if WORD.fullmatch(name) else None
