"""The browsers' native messaging frames: a 32-bit length in the machine's byte order, then the
JSON text."""
import json
import struct


def frame(payload):
    data = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
    return struct.pack("=I", len(data)) + data


def read_frames(data):
    frames = []
    while len(data) >= 4:
        (length,) = struct.unpack("=I", data[:4])
        frames.append(json.loads(data[4:4 + length]))
        data = data[4 + length:]
    return frames
