#!/usr/bin/env python3
"""Holds the XML model's single-byte code pages against Python's codecs.

For every single-byte page of the code-page table that Python knows, each of
the 256 bytes is decoded alone by both, and every character that Python gives
a byte is encoded back by both; a byte without a character, and a character
without a byte, must come out as "?". Decoding applies the model's line-break
rule, so CR comes out as LF.

Usage: check_xml_codepages.py <path of xml_codepage_probe>
"""

import codecs
import subprocess
import sys

# Windows pages whose table Python has under a name that is neither the
# table's own nor "cp" and the number.
PYTHON_NAMES = {
    10004: "mac_arabic",
    10006: "mac_greek",
    10007: "mac_cyrillic",
    10010: "mac_romanian",
    10029: "mac_latin2",
    10079: "mac_iceland",
    10081: "mac_turkish",
    10082: "mac_croatian",
}

# Characters that none of the pages has.
FOREIGN = [0x4E2D, 0x1F600, 0xFFFD]


def run(probe, *args):
    out = subprocess.run([probe, *map(str, args)], check=True, capture_output=True, text=True).stdout
    return out.splitlines()


def python_codec(name, page):
    """Python's single-byte codec of a page, None when it has none."""
    for candidate in (name, "cp%d" % page, PYTHON_NAMES.get(page)):
        if not candidate:
            continue
        try:
            info = codecs.lookup(candidate)
        except LookupError:
            continue
        # A multi-byte codec takes several of the 256 bytes for one character.
        if len(bytes(range(256)).decode(info.name, errors="replace")) != 256:
            return None
        return info.name
    return None


def python_decode(codec, byte):
    text = bytes([byte]).decode(codec, errors="replace")
    if text == "\ufffd":
        return None
    return ord(text) if len(text) == 1 else None


def main():
    probe = sys.argv[1]
    pages = []
    for line in run(probe, "pages"):
        page, kind, name = line.split(" ", 2)
        pages.append((int(page), kind, name))
    failures = []
    compared = []
    skipped = []
    for page, kind, name in pages:
        if kind == "multi":
            continue
        codec = python_codec(name, page)
        if codec is None:
            continue
        if kind == "unsupported":
            skipped.append("%d (%s)" % (page, codec))
            continue
        compared.append(page)
        ours = run(probe, "decode", page)
        expected_chars = {}
        for byte in range(256):
            want = python_decode(codec, byte)
            if want == 0x0D:
                shown = "a"  # the line-break rule
            elif want is None:
                shown = "3f"
            else:
                shown = "%x" % want
            if ours[byte] != shown:
                failures.append("page %d byte %02X: ours %s, expected %s" % (page, byte, ours[byte], shown))
            if want is not None and want != 0x0D:
                expected_chars.setdefault(want, byte)
        chars = sorted(expected_chars)
        encoded = run(probe, "encode", page, *("%x" % c for c in chars + FOREIGN))
        for char, got in zip(chars + FOREIGN, encoded):
            # A character of several bytes encodes to the first of them.
            want = "%02x" % expected_chars[char] if char in expected_chars else "3f R"
            if got != want:
                failures.append("page %d char U+%04X: ours %s, expected %s" % (page, char, got, want))
    print("compared %d single-byte pages: %s" % (len(compared), " ".join(map(str, compared))))
    if skipped:
        print("known to Python, refused as unsupported by the C library's converter: " + ", ".join(skipped))
    if not compared:
        failures.append("no page compared: the probe lists no single-byte page Python knows")
    for failure in failures[:50]:
        print(failure)
    if failures:
        print("%d differences" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
