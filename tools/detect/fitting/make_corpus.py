#!/usr/bin/env python3
"""Builds the detector's corpus of real recordings from Debian packages.

    make_corpus.py WAV_TO_8K OUT_DIR

Downloads the packages below with `apt-get download` (nothing is installed),
unpacks them with `dpkg-deb -x`, and turns their sounds into 8000 Hz mono
16-bit WAV clips with this project's own reader and resampler (wav_to_8k),
short sounds of one source joined with a quarter second of silence. The
clips go to OUT_DIR/<part>/<class>/<source>-<n>.wav, where part is
"tuning" (the only material the detector's model and thresholds are fitted
on) or "evaluation" (what the accuracy table is measured on), split once
by source; class is "speech" or "other" (music, notification sounds, game
effects). No package here holds a speech codec or its sample files.
"""
import os
import shutil
import struct
import subprocess
import sys
import zipfile

WAV_TO_8K = OUT = CACHE = None  # from the command line

# source: (package, part, class, files relative to the unpacked package)
KT = "usr/share/ktuberling/sounds/"
SOURCES = {
    # Recorded voices: single words of the KTuberling game, one speaker per
    # language; game voices; telephone speech carried as G.711 A-law RTP.
    "ktuberling-es": ("ktuberling-data", "tuning", "speech", KT + "es"),
    "ktuberling-fr": ("ktuberling-data", "tuning", "speech", KT + "fr"),
    "ktuberling-nds": ("ktuberling-data", "tuning", "speech", KT + "nds"),
    "ktuberling-sv": ("ktuberling-data", "tuning", "speech", KT + "sv"),
    "pingus": ("pingus-data", "tuning", "speech", "usr/share/games/pingus/data/sounds"),
    "ktuberling-fi": ("ktuberling-data", "evaluation", "speech", KT + "fi"),
    "ktuberling-ga": ("ktuberling-data", "evaluation", "speech", KT + "ga"),
    "ktuberling-it": ("ktuberling-data", "evaluation", "speech", KT + "it"),
    "ktuberling-nl": ("ktuberling-data", "evaluation", "speech", KT + "nl"),
    "ktuberling-pt": ("ktuberling-data", "evaluation", "speech", KT + "pt"),
    "ktuberling-ro": ("ktuberling-data", "evaluation", "speech", KT + "ro"),
    "sip-tester": ("sip-tester", "evaluation", "speech", "usr/share/sip-tester/g711a.pcap"),
    # Notification and system sounds, game effects, music and synthesiser
    # samples.
    "psi-plus": ("psi-plus-sounds", "tuning", "other", "usr/share/psi-plus/sound"),
    "pidgin": ("pidgin-data", "tuning", "other", "usr/share/sounds/purple"),
    "scorched3d": ("scorched3d-data", "tuning", "other",
                   "usr/share/games/scorched3d/data/globalmods/none/data/wav"),
    "lmms": ("lmms-common", "tuning", "other", "usr/share/lmms/samples"),
    "simutrans": ("simutrans-pak64", "tuning", "other", "usr/share/games/simutrans/pak/sound"),
    "openarena": ("openarena-data", "tuning", "other",
                  "usr/share/games/openarena/baseoa/pak0.pk3"),
    "gajim": ("gajim", "evaluation", "other", "usr/lib/python3/dist-packages/gajim/data/sounds"),
    "xboard": ("xboard", "evaluation", "other", "usr/share/games/xboard/sounds"),
    "lincity": ("lincity-ng-data", "evaluation", "other", "usr/share/games/lincity-ng/sounds"),
    "bzflag": ("bzflag-data", "evaluation", "other", "usr/share/games/bzflag"),
    "tuxpaint": ("tuxpaint-data", "evaluation", "other", "usr/share/tuxpaint/sounds"),
    "chromium-bsu": ("chromium-bsu-data", "evaluation", "other", "usr/share/games/chromium-bsu"),
}
CLIP_SECONDS = 6.0    # short sounds are joined up to about this length
MAX_CLIPS = 8         # per source, so that no source dominates


def unpack(package):
    where = os.path.join(CACHE, package)
    if os.path.isdir(where):
        return where
    os.makedirs(CACHE, exist_ok=True)
    subprocess.run(["apt-get", "download", "-q", package], cwd=CACHE, check=True,
                   stdout=subprocess.DEVNULL)
    deb = [f for f in os.listdir(CACHE) if f.startswith(package + "_") and f.endswith(".deb")][0]
    subprocess.run(["dpkg-deb", "-x", os.path.join(CACHE, deb), where], check=True)
    return where


def wav_seconds(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
        return None
    pos, rate, align = 12, 0, 0
    while pos + 8 <= len(head):
        tag, size = head[pos:pos + 4], struct.unpack("<I", head[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            rate = struct.unpack("<I", head[pos + 12:pos + 16])[0]
            align = struct.unpack("<H", head[pos + 20:pos + 22])[0]
        elif tag == b"data":
            return size / (rate * align) if rate and align else None
        pos += 8 + size + (size & 1)
    return None


def alaw_wav_from_pcap(pcap, out):
    """The RTP payloads of a capture (Ethernet, IPv4, UDP) as an A-law WAV."""
    data = open(pcap, "rb").read()
    payload = bytearray()
    pos = 24
    while pos + 16 <= len(data):
        length = struct.unpack("<I", data[pos + 8:pos + 12])[0]
        frame = data[pos + 16:pos + 16 + length]
        pos += 16 + length
        if len(frame) < 14 + 20 + 8 + 12 or frame[12:14] != b"\x08\x00":
            continue
        ihl = (frame[14] & 15) * 4
        if frame[14 + 9] != 17:
            continue
        rtp = frame[14 + ihl + 8:]
        if rtp[0] >> 6 == 2 and rtp[1] & 0x7F == 8:  # RTP version 2, PCMA
            payload += rtp[12 + 4 * (rtp[0] & 15):]
    fmt = struct.pack("<HHIIHH", 6, 1, 8000, 8000, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(payload)) + bytes(payload) + (b"\0" if len(payload) & 1 else b"")
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def sound_files(root, rel, scratch):
    path = os.path.join(root, rel)
    if path.endswith(".pcap"):
        out = os.path.join(scratch, "pcap.wav")
        alaw_wav_from_pcap(path, out)
        return [out]
    if path.endswith(".pk3"):
        files = []
        with zipfile.ZipFile(path) as z:
            for name in sorted(z.namelist()):
                if name.lower().endswith(".wav") and "sound/" in name:
                    out = os.path.join(scratch, name.replace("/", "_"))
                    with open(out, "wb") as f:
                        f.write(z.read(name))
                    files.append(out)
        return files
    files = []
    for dirpath, _, names in sorted(os.walk(path)):
        for name in sorted(names):
            if name.lower().endswith(".wav"):
                files.append(os.path.join(dirpath, name))
    return files


def main():
    for source, (package, part, kind, rel) in SOURCES.items():
        root = unpack(package)
        scratch = os.path.join(CACHE, "scratch", source)
        os.makedirs(scratch, exist_ok=True)
        groups, current, seconds = [], [], 0.0
        for f in sound_files(root, rel, scratch):
            length = wav_seconds(f)
            if length is None or length < 0.05:
                continue
            current.append(f)
            seconds += length + 0.25
            if seconds >= CLIP_SECONDS:
                groups.append(current)
                current, seconds = [], 0.0
        if current and (seconds >= 1.0 or not groups):
            groups.append(current)
        out_dir = os.path.join(OUT, part, kind)
        os.makedirs(out_dir, exist_ok=True)
        for n, group in enumerate(groups[:MAX_CLIPS]):
            out = os.path.join(out_dir, "%s-%d.wav" % (source, n))
            subprocess.run([WAV_TO_8K, out] + group, check=True)
        print("%-14s %-10s %-6s %d clips" % (source, part, kind, min(len(groups), MAX_CLIPS)))

    tts_clips()


def tts_clips():
    """Synthetic voices (tts_clips.js) as a third part, "tts", for evaluation
    only: eSpeak's voices in ten languages, from npm's meSpeak package."""
    if not (shutil.which("node") and shutil.which("npm")):
        print("tts            skipped: needs node and npm")
        return
    modules = os.path.join(CACHE, "npm", "node_modules")
    if not os.path.isdir(os.path.join(modules, "mespeak")):
        subprocess.run(["npm", "install", "-q", "--no-audit", "--no-fund", "--prefix",
                        os.path.dirname(modules), "mespeak@2.0.2"], check=True,
                       stdout=subprocess.DEVNULL)
    scratch = os.path.join(CACHE, "scratch", "tts")
    os.makedirs(scratch, exist_ok=True)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tts_clips.js")
    subprocess.run(["node", script, scratch], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, NODE_PATH=modules))
    out_dir = os.path.join(OUT, "tts", "speech")
    os.makedirs(out_dir, exist_ok=True)
    names = sorted(f for f in os.listdir(scratch) if f.endswith(".wav"))
    for name in names:
        out = os.path.join(out_dir, "tts-%s-0.wav" % name[:-4])
        subprocess.run([WAV_TO_8K, out, os.path.join(scratch, name)], check=True)
    print("%-14s %-10s %-6s %d clips" % ("tts", "tts", "speech", len(names)))


if __name__ == "__main__":
    WAV_TO_8K, OUT = sys.argv[1], sys.argv[2]
    CACHE = os.path.join(OUT, "packages")
    main()
