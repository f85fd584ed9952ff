"""Shared material of the package's tests: real speech from the repository,
and the ways to reach the tools and the C libraries built beside the
package, which the tests hold the package to.

G726ENC and G726DEC name the tools, G726_LIBDIR the directory of the shared
libraries; a test that needs one of them and does not have it is skipped,
and says which. G726_TESTS_LIGHT=1 (the sanitizer build, where the detector
runs tens of times slower) keeps the detector's tables short.
"""

import ctypes
import os
import subprocess
import wave
from pathlib import Path

import numpy
import pytest

ROOT = Path(__file__).resolve().parents[2]
SPEECH = [
    ROOT / "examples" / "voice.wav",
    ROOT / "tests" / "data" / "detect" / "speech" / "ktuberling-it.wav",
    ROOT / "tests" / "data" / "detect" / "speech" / "sip-tester.wav",
]


def read_pcm_wav(path):
    with wave.open(str(path)) as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1 and w.getframerate() == 8000
        return numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(numpy.int16)


LIGHT = os.environ.get("G726_TESTS_LIGHT") == "1"


@pytest.fixture(scope="session")
def speech():
    """The first real recording: 2.5 s of speech."""
    return read_pcm_wav(SPEECH[0])


@pytest.fixture(scope="session")
def recordings():
    return [read_pcm_wav(p) for p in SPEECH]


def _tool(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} does not name the tool")
    return path


class Tools:
    def __init__(self, encoder, decoder):
        self.encoder, self.decoder = encoder, decoder

    def run(self, *args, input=None):
        return subprocess.run(args, input=input, capture_output=True, check=False)

    def encode(self, tmp_path, pcm, bits, packing="msb", mix="library"):
        source = tmp_path / "in.raw"
        source.write_bytes(pcm.astype("<i2").tobytes())
        out = tmp_path / "out.g726"
        r = self.run(self.encoder, "-q", "-f", "--raw", "-b", str(bits), "-p", packing,
                     "--mix", mix, str(source), str(out))
        assert r.returncode == 0, r.stderr
        return out.read_bytes()

    def decode(self, tmp_path, data, bits, packing="msb", mix="library", skip_bits=0):
        source = tmp_path / "in.g726"
        source.write_bytes(data)
        out = tmp_path / "out.raw"
        r = self.run(self.decoder, "-q", "-f", "--raw", "--raw-input", "-b", str(bits), "-p",
                     packing, "--mix", mix, "--skip-bits", str(skip_bits), "--no-check",
                     str(source), str(out))
        assert r.returncode == 0, r.stderr
        return numpy.frombuffer(out.read_bytes(), dtype="<i2").astype(numpy.int16)

    def detect(self, tmp_path, data, *options):
        source = tmp_path / "stream.g726"
        source.write_bytes(data)
        r = self.run(self.decoder, "--detect", "--raw-input", *options, str(source))
        assert r.returncode == 0, r.stderr
        return r.stdout.decode().splitlines()[0]


@pytest.fixture(scope="session")
def tools():
    return Tools(_tool("G726ENC"), _tool("G726DEC"))


class Libraries:
    """The encoder and decoder libraries through their C interface."""

    class EncInput(ctypes.Structure):
        _fields_ = [("samples", ctypes.c_void_p), ("reserved", ctypes.c_uint32),
                    ("length", ctypes.c_int32)]

    class DecInput(ctypes.Structure):
        _fields_ = [("data", ctypes.c_void_p), ("reserved", ctypes.c_uint32),
                    ("length", ctypes.c_int32)]

    def __init__(self, directory):
        self.enc = ctypes.CDLL(str(Path(directory) / "libg726enc.so"))
        self.dec = ctypes.CDLL(str(Path(directory) / "libg726dec.so"))
        pointers = [ctypes.c_void_p] * 4
        self.enc.g726_enc.argtypes = self.dec.g726_dec.argtypes = pointers

    def encode(self, pcm, bits):
        """A whole stream, its last byte completed with silence as the tools do."""
        pad = next(n for n in range(8) if (len(pcm) + n) * bits % 8 == 0)
        pcm = numpy.ascontiguousarray(numpy.concatenate([pcm, numpy.zeros(pad, numpy.int16)]))
        handle = ctypes.c_void_p()
        assert self.enc.g726_enc_init(ctypes.byref(handle)) == 0
        width = ctypes.c_int(bits)
        assert self.enc.g726_enc_setFormat(handle, ctypes.byref(width)) == 0
        out = ctypes.create_string_buffer(len(pcm) * bits // 8 + 1)
        count = ctypes.c_int()
        block = self.EncInput(pcm.ctypes.data, 0, 2 * len(pcm))
        assert self.enc.g726_enc(handle, ctypes.byref(block), out, ctypes.byref(count)) == 0
        self.enc.g726_enc_deInit(ctypes.byref(handle))
        return out.raw[: count.value]

    def decode(self, data, bits, lsb=False, standard_mix=False):
        handle = ctypes.c_void_p()
        assert self.dec.g726_dec_init(ctypes.byref(handle)) == 0
        form = ctypes.c_int(bits | (0x100 if lsb else 0) | (0x400 if standard_mix else 0))
        assert self.dec.g726_dec_setFormat(handle, ctypes.byref(form)) == 0
        out = numpy.zeros(len(data) * 8 // bits + 1, numpy.int16)
        count = ctypes.c_int()
        source = ctypes.create_string_buffer(bytes(data), len(data))
        block = self.DecInput(ctypes.addressof(source), 0, len(data))
        assert self.dec.g726_dec(handle, ctypes.byref(block), out.ctypes.data,
                                 ctypes.byref(count)) == 0
        self.dec.g726_dec_deInit(ctypes.byref(handle))
        return out[: count.value]


@pytest.fixture(scope="session")
def libraries():
    directory = os.environ.get("G726_LIBDIR")
    if not directory or not (Path(directory) / "libg726enc.so").exists():
        pytest.skip("G726_LIBDIR does not name the directory of the shared libraries")
    return Libraries(directory)
