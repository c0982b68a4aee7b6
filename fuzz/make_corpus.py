#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The targets read their input with libFuzzer's FuzzedDataProvider, which takes whole
numbers and choices from the END of the input and byte strings from the front; the seeds
below are laid out that way (text first, the choices after it).
Run from anywhere: python3 fuzz/make_corpus.py
"""
import base64
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / name).write_bytes(data)


# --- utf8_decoder: a stream, then its length and the piece lengths (from the end).
def utf8_seed(stream, cuts):
    return stream + bytes(cuts) + bytes([len(stream)])


write("utf8_decoder", "ascii", utf8_seed(b"Qs62=HELLO\r\n", [3, 5, 1]))
write("utf8_decoder", "multibyte", utf8_seed("é€𝄞 ° ☐ ←→".encode(), [1, 1, 2, 1, 3]))
write("utf8_decoder", "invalid", utf8_seed(b"a\xffz\x80\xc0\xaf\xe2\x82(\xed\xa0\x80\xf4\x90\x80\x80", [2, 2, 1]))
write("utf8_decoder", "cut_tail", utf8_seed(b"x\xe2\x82", [1]))

# --- sim_receive: the bound, the stream and its length (from the end), then piece lengths.
PSX = (
    b"Qs62=  TAKEOFF REF     1/2\r\n"
    b"Qs500=gggggwwwwwcccccmmmmm\r\n"
    b"Qi89=1\nQi90=0\r\n\r\n"
    b"Qi248=8192\n"
    b"Qi86=12\n"
    b"Qs75=CDU-R\n"
    b"Qh400=7\nnonsense without equals\n"
    b"Qs63=\xc3\xa9t\xc3\xa9 \xff\xfe\n"
    b"Qs64=cut"
)


def sim_seed(stream, bound, cuts):
    return stream + bytes(cuts) + bytes([len(stream) & 0xFF, len(stream) >> 8]) + bytes([bound])


write("sim_receive", "protocol", sim_seed(PSX, 199, [10, 30, 1, 7, 60]))
write("sim_receive", "crlf_split", sim_seed(b"Qs62=A\r", 50, [7]) + b"")
write("sim_receive", "overlong", sim_seed(b"Qs62=" + b"X" * 120 + b"\nQs63=OK\n", 40, [20, 20, 20, 20]))
write("sim_receive", "no_line_feed", sim_seed(b"Y" * 300, 16, [50, 50, 50]))

# --- ini_save: the file's text first, the choices (section, key, value, no file) at the end.
INI = [
    ("plain", "[PSX]\nhost = 127.0.0.1\nport = 10747\n\n[FMC]\nPID = BB37\nDID = 33BB\nACTIVE_CDU = L\n"),
    ("crlf_bom", "\ufeff[FMC]\r\nactive_cdu=R ; my seat\r\n\r\n[GUI]\r\nFULL_X = 10\r\n"),
    ("comments", "# settings\n; old\n[FMC]\n  # ACTIVE_CDU = C\nBRIGHTNESS: 12\n[FMC]\nPID=1\nPID=2\n"),
    ("no_end", "[GUI]\nMINI_Y = -5"),
    ("odd", "key before section = 1\n[]\n=no key\n[fmc]\nATC_KEY = ATC\r[PSX]\rport=1"),
]
for i, (name, text) in enumerate(INI):
    write("ini_save", name, text.encode("utf-8") + bytes([i, 3 * i + 1, 2 * i + 5, 7, i % 2, 5]))

# --- font_payload: text, then the mode byte and the destination (from the end).
def container(sections):
    out = b"PFPF1"
    for bodies in sections:
        out += bytes([len(bodies)])
        for body in bodies:
            out += struct.pack("<H", len(body)) + body
    return out


small = container([[b"\x06\x01" + bytes(11) + b"\x19\x00\x00\x00" + bytes(25)], [b"\x07\x01" + bytes(20)], [], [b""]])
write("font_payload", "base64_text", base64.b64encode(small) + b"\n" + b"\x00" + b"\xbb\x33")
write("font_payload", "base64_wrapped", base64.encodebytes(small) + b"\x00" + b"\xbb\x34")
write("font_payload", "container", small + bytes([len(small)]) + b"\x01" + b"\xbb\x33")
write("font_payload", "truncated", small[:-7] + bytes([len(small) - 7]) + b"\x01" + b"\xbb\x33")
embedded = (pathlib.Path(__file__).resolve().parent.parent / "src/panel/embedded_font.b64").read_bytes()
write("font_payload", "embedded_head", embedded[:600] + b"\x00" + b"\xbb\x33")
write("font_payload", "bad_padding", b"UEZQ=RjE\nAA==A===" + b"\x00" + b"\xbb\x33")

# --- frame_encoding: screen lines (front) or cell choices (end); both modes.
LINES = (
    b"      TAKEOFF REF    1/2\\ +++++++++++++++++++++++\\ "
    b" FLAPS           QRH V1\\ 10o         bbb\\ "
    b"\xe2\x86\x90INDEX        POS INIT\xe2\x86\x92\\ \xff\xfe\\ "
)
write("frame_encoding", "lines", LINES + bytes(range(0, 256, 7)) + b"\x01")
write("frame_encoding", "cells", bytes(range(256)) * 4 + b"\x00")
write("frame_encoding", "colors", LINES * 3 + b"wwwgggcccmmmrrryyy\\ aAbBcC\\ " + b"\x01\x01")

# --- panel_reports: report choices come from the end, bytes from the front.
write("panel_reports", "frames", bytes(range(64)) + bytes([3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4]))
write("panel_reports", "lights", bytes([2, 0, 1, 2, 3, 1, 7, 1, 2, 2, 9, 1]) * 4)
write("panel_reports", "mixed", bytes(range(200)) + bytes([0, 1, 5, 6, 7, 8, 9, 2, 3, 3, 4, 5]))
write("panel_reports", "commands", b"\x01\x38" + b"\x33\xbb\x00\x00\x03\x01" + bytes(50) + bytes([9, 9, 9, 7, 9]))
