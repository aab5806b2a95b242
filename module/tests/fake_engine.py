"""A fake engine server that speaks the engine protocol wrongly in one chosen way.

Run as the start command of a session: `python3 fake_engine.py BEHAVIOUR`. It greets like a
real server, then answers every request as BEHAVIOUR says; requests it is not asked to
break get a well-formed empty answer, so a session that survives can be seen to work.
"""
import os
import struct
import sys
import time

MAGIC = 0x54585245
VERSION = 3
EVAL, GET, PUT, CALL, QUIT, INTERRUPT = 1, 2, 3, 4, 5, 6
HELLO, REPLY, NOT_A_REPLY = 100, 101, 103
UNKNOWN_CLASS, DOUBLE_CLASS = 0, 6

inp = os.fdopen(0, "rb", buffering=0)
out = os.fdopen(1, "wb", buffering=0)


def frame(kind, payload, length=None):
    return struct.pack("<IIQ", MAGIC, kind, len(payload) if length is None else length) + payload


def send(data):
    out.write(data)


def read_exact(size):
    data = b""
    while len(data) < size:
        more = inp.read(size - len(data))
        if not more:
            sys.exit(0)
        data += more
    return data


def padded(data):
    return data + b"\0" * (-len(data) % 8)


def text(data):
    return struct.pack("<Q", len(data)) + padded(data)


def reply(output=b"", values=()):
    """A Reply: status 0, output, no error, no identifier, then the encoded values."""
    return frame(REPLY, struct.pack("<II", 0, 0) + text(output) + text(b"") + text(b"")
                 + struct.pack("<Q", len(values)) + b"".join(values))


def eval_reply(output=b""):
    return reply(output)


def node(class_id, class_name=b"", dims=(1, 1), data=b"", header_class_length=None, ndims=None):
    length = len(class_name) if header_class_length is None else header_class_length
    return (struct.pack("<IIII", class_id, 0, len(dims) if ndims is None else ndims, length)
            + struct.pack(f"<{len(dims)}Q", *dims) + padded(class_name) + data)


def value_reply(*args, **kwargs):
    return reply(values=[node(*args, **kwargs)])


def stall():
    while True:
        time.sleep(60)


def forged_output_length():
    # Claims 2^63 bytes of reply and 2^62 of output, sends a little, then ends.
    send(frame(REPLY, struct.pack("<IIQ", 0, 0, 1 << 62) + b"x" * 100, length=1 << 63))
    sys.exit(0)


def forged_six_gib_output():
    # Claims 6 GiB of output, sends 1 MiB of it, then ends.
    claimed = 6 << 30
    send(frame(REPLY, struct.pack("<IIQ", 0, 0, claimed), length=claimed + 64))
    send(b"y" * (1 << 20))
    sys.exit(0)


def forged_error_length():
    # An output that fits, then an error length past the end of the frame.
    send(frame(REPLY, struct.pack("<II", 0, 0) + text(b"ok") + struct.pack("<Q", 1 << 40)))


def garbage():
    send(b"\x17" * 64)


def wrong_reply_type():
    send(frame(NOT_A_REPLY, struct.pack("<II", 0, 0)))


def half_header():
    send(frame(REPLY, b"")[:8])
    stall()


def ignores_interrupts():
    # A statement stuck where interrupts are never looked at: it reads nothing and answers never.
    stall()


ON_EVAL = {
    "forged output length": forged_output_length,
    "forged six GiB output": forged_six_gib_output,
    "forged error length": forged_error_length,
    "garbage reply": garbage,
    "wrong reply type": wrong_reply_type,
    "half header then stall": half_header,
    "ignores interrupts": ignores_interrupts,
}

ON_GET = {
    "class name of 300 characters":
        lambda: send(value_reply(UNKNOWN_CLASS, b"k" * 300)),
    "class name length past the frame":
        lambda: send(value_reply(UNKNOWN_CLASS, b"x", header_class_length=0xFFFFFFFF)),
    "element count that overflows":
        lambda: send(value_reply(DOUBLE_CLASS, dims=(1 << 40, 1 << 40))),
    "data shorter than the shape":
        lambda: send(value_reply(DOUBLE_CLASS, dims=(1000, 1000), data=b"\0" * 64)),
    "dimension count of a million":
        lambda: send(value_reply(DOUBLE_CLASS, dims=(), ndims=1000000)),
}


def serve(behaviour):
    if behaviour == "never greets":
        stall()
    send(frame(HELLO, struct.pack("<II", VERSION, os.getpid())))
    while True:
        magic, kind, length = struct.unpack("<IIQ", read_exact(16))
        payload = read_exact(length)
        if kind == QUIT:
            return
        if kind == EVAL:
            ON_EVAL.get(behaviour, lambda: send(eval_reply(b"fine\n")))()
        elif kind == GET:
            ON_GET.get(behaviour, lambda: send(value_reply(DOUBLE_CLASS,
                                                           data=struct.pack("<d", 7.0))))()
        elif kind == PUT:
            read_exact(16)  # PutCommit or PutAbort
            send(reply())
        elif kind == CALL:
            send(reply())
        del magic, payload


if __name__ == "__main__":
    serve(sys.argv[1])
