#!/usr/bin/env python3
"""How g726dec --detect reads streams that are not G.726.

    foreign_streams.py G726DEC CORPUS_DIR

For each part of the corpus that make_corpus.py built (tuning, evaluation,
tts), hands g726dec raw 16-bit PCM: each 8000 Hz clip's samples in both byte
orders, and the samples of each original 16-bit WAV file of that part's
sources as their packages hold them (11 to 48 kHz, mono and stereo), also in
both orders; then text files of this machine (licences, C headers, locale
definitions, Perl modules, JSON, SVG), compressed manual pages and programs.
Prints, per kind, how many verdicts named the stream for what it is ("not
G.726", and whether PCM's byte order was right), could not tell, were narrow,
or were clear, which is wrong. Exits 1 if any was clear.
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_corpus  # noqa: E402  (the sources and their parts)

DEC, CORPUS = sys.argv[1], sys.argv[2]
MIN_BYTES = 2000


def wav_pcm16(path):
    """The data of a 16-bit integer PCM WAV file, or None."""
    with open(path, "rb") as f:
        b = f.read()
    if b[:4] != b"RIFF" or b[8:12] != b"WAVE":
        return None
    pos, fmt = 12, None
    while pos + 8 <= len(b):
        tag, size = b[pos:pos + 4], struct.unpack("<I", b[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", b[pos + 8:pos + 24])
        elif tag == b"data":
            if fmt and fmt[0] == 1 and fmt[5] == 16:
                return b[pos + 8:pos + 8 + size]
            return None
        pos += 8 + size + (size & 1)
    return None


def swapped(data):
    b = bytearray(data[:len(data) // 2 * 2])
    b[0::2], b[1::2] = b[1::2], b[0::2]
    return bytes(b)


def verdict(path, order=None):
    line = subprocess.run([DEC, "--detect", "-q", path], capture_output=True,
                          text=True).stdout.split("\n")[0]
    if line.startswith("not G.726"):
        if order and "PCM" in line and (("little" in line) != (order == "le")):
            return "not G.726, other order"
        return "not G.726"
    if line.startswith("cannot tell"):
        return "cannot tell"
    return "CLEAR" if line.endswith(" clear") else "narrow"


def tally(results, kind, result, name):
    results.setdefault(kind, {}).setdefault(result, 0)
    results[kind][result] += 1
    if result == "CLEAR":
        print("  clear and wrong: %s %s" % (kind, name))


def pcm_cases(part):
    for clip in sorted(glob.glob(os.path.join(CORPUS, part, "*", "*.wav"))):
        data = wav_pcm16(clip)
        if data:
            yield "8 kHz clips", clip, data
    for source, (package, where, _, rel) in sorted(make_corpus.SOURCES.items()):
        if where != part:
            continue
        root = os.path.join(CORPUS, "packages", package, rel)
        for f in sorted(glob.glob(os.path.join(root, "**", "*"), recursive=True)):
            if f.lower().endswith(".wav") and os.path.isfile(f):
                data = wav_pcm16(f)
                if data and len(data) >= MIN_BYTES:
                    yield "original files", f, data


def text_cases():
    patterns = [("/usr/share/doc/*/copyright", 150), ("/usr/include/*.h", 100),
                ("/usr/share/i18n/locales/*", 60), ("/usr/share/perl/5*/*.pm", 50),
                ("/usr/share/**/*.json", 50), ("/usr/share/**/*.svg", 30),
                ("/usr/share/man/man1/*.gz", 20), ("/usr/bin/*", 20)]
    for pattern, most in patterns:
        for f in sorted(glob.glob(pattern, recursive=True))[:most]:
            if os.path.isfile(f) and os.path.getsize(f) > 0:
                yield f


def main():
    status = 0
    with tempfile.TemporaryDirectory() as scratch:
        stream = os.path.join(scratch, "stream")
        for part in ("tuning", "evaluation", "tts"):
            if not os.path.isdir(os.path.join(CORPUS, part)):
                continue
            results = {}
            for kind, name, data in pcm_cases(part):
                for order, bytes_ in (("le", data), ("be", swapped(data))):
                    with open(stream, "wb") as f:
                        f.write(bytes_)
                    tally(results, "%s, %s" % (kind, order), verdict(stream, order), name)
            print("== %s: 16-bit PCM" % part)
            for kind in sorted(results):
                print("  %-22s %s" % (kind, results[kind]))
                status |= "CLEAR" in results[kind]
        results = {}
        for f in text_cases():
            tally(results, "files", verdict(f), f)
        print("== files of this machine (text, manual pages, programs)")
        print("  %-22s %s" % ("files", results["files"]))
        status |= "CLEAR" in results["files"]
    return status


sys.exit(main())
