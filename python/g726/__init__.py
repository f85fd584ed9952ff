"""G.726 ADPCM: bit-exact encoding and decoding, groups of channels, the
stream detector, and G.726 WAV and AU files, with NumPy arrays.

Samples are 1-D int16 arrays at 8000 samples a second; streams are bytes.
A code width ``bits`` of 2, 3, 4 or 5 is 16, 24, 32 or 40 kbit/s. Streams
are packed ``"msb"`` first (this library's own order, ITU-T I.366.2, WAV
files) or ``"lsb"`` first (RFC 3551: most RTP peers, IP cameras, AU files).
``mix`` is the scale-factor mix: ``"library"`` (this library's encoder and
decoder) or ``"standard"`` (the sign-magnitude rule of G.726's block
diagram, for coders that follow it).

    import numpy, g726
    pcm = (1000 * numpy.sin(numpy.arange(800) / 5)).astype(numpy.int16)
    data = g726.encode(pcm, 4)             # 32 kbit/s: 400 bytes
    back = g726.decode(data, 4)            # 800 samples
    verdict = g726.detect(data)            # rate, packing, clear or not
    clip = g726.read("camera.au")          # a G.726 file, decoded with .decode()

Everything here is exactly what the C libraries and the g726enc and g726dec
tools give for the same input. Calls on long input let other threads run;
one coder object serves one thread at a time.
"""

from __future__ import annotations

import os
import stat
import tempfile
from dataclasses import dataclass, field
from typing import List, Optional, Union

import numpy

from . import _g726
from ._g726 import Decoder, Encoder, Group, __version__, decode, encode

__all__ = [
    "encode",
    "decode",
    "Encoder",
    "Decoder",
    "Group",
    "detect",
    "Verdict",
    "Reading",
    "Recording",
    "read",
    "write",
    "__version__",
]

BytesLike = Union[bytes, bytearray, memoryview, numpy.ndarray]


for _compiled in (encode, decode, Encoder, Decoder, Group):
    _compiled.__module__ = __name__


@dataclass(frozen=True)
class Reading:
    """One way of reading a raw stream: its width, packing and the bits
    before its first whole codeword, with the detector's two scores."""

    bits: int
    packing: str
    skip_bits: int
    score: float
    packing_score: float

    @property
    def rate(self) -> int:
        """The rate in kbit/s."""
        return self.bits * 8


@dataclass(frozen=True)
class Verdict:
    """The detector's verdict on a raw stream, as ``g726dec --detect``
    prints it (``str(verdict)`` is that line).

    ``rate`` (kbit/s) and ``bits`` are None when the stream does not show
    them, ``packing`` None when it does not show its bit order; ``clear``
    says the reading is safe to decode with, ``margin`` by how much it led
    the next (the rate's margin when the packing is unknown). ``reason``
    says why nothing was told, ``foreign`` what the bytes plainly are
    instead of G.726 (16-bit PCM, text, a known file format).
    ``readings`` are every reading tried, best first; ``bytes_judged`` the
    stream's first bytes the verdict was made on.
    """

    rate: Optional[int]
    bits: Optional[int]
    packing: Optional[str]
    skip_bits: int
    margin: float
    clear: bool
    reason: Optional[str]
    foreign: Optional[str]
    bytes_judged: int
    readings: List[Reading] = field(repr=False)
    line: str = field(repr=False)

    def __str__(self) -> str:
        return self.line


def _verdict(v: dict) -> Verdict:
    readings = [Reading(**r) for r in v["readings"]]
    best = readings[0] if v["rate_known"] else None
    return Verdict(
        rate=best.rate if best else None,
        bits=best.bits if best else None,
        packing=best.packing if best and v["known"] else None,
        skip_bits=best.skip_bits if best else 0,
        margin=v["margin"],
        clear=v["clear"],
        reason=v["reason"],
        foreign=v["foreign"],
        bytes_judged=v["bytes_judged"],
        readings=readings,
        line=v["line"],
    )


def detect(data: BytesLike, *, rate: Optional[int] = None, packing: Optional[str] = None) -> Verdict:
    """Tells the rate, packing and codeword alignment of a raw G.726 stream.

    ``rate`` (16, 24, 32 or 40) or ``packing`` given limit what the verdict
    may be, as ``g726dec --detect -r RATE -p ORDER`` does: a stream that
    clearly reads as something outside the limit gets no verdict, and
    ``reason`` says what it reads as. The stream is judged on its first
    25 000 bytes, and on more (up to 300 000) while the verdict is not
    clear: the same verdict as ``g726dec --detect`` on the same bytes.
    """
    return _verdict(_g726._detect(data, rate, packing))


@dataclass(frozen=True)
class Recording:
    """A G.726 stream read from a file, with what is needed to decode it.

    ``container`` is "wav", "au" or "raw"; ``samples`` the number of samples
    coded that the header records (the stream's last byte may hold up to
    seven silent ones more), or None; ``note`` an oddity of the header that
    was let pass.
    """

    data: bytes = field(repr=False)
    bits: int
    packing: str
    mix: str
    container: str
    skip_bits: int = 0
    samples: Optional[int] = None
    note: Optional[str] = None

    @property
    def rate(self) -> int:
        """The rate in kbit/s."""
        return self.bits * 8

    def decode(self) -> numpy.ndarray:
        """The stream decoded, without the silent samples a writer added to
        complete its last byte."""
        pcm = decode(
            self.data, self.bits, packing=self.packing, mix=self.mix, skip_bits=self.skip_bits
        )
        if self.samples is not None and 0 <= len(pcm) - self.samples <= 7:
            pcm = pcm[: self.samples]
        return pcm


def _check_choice(name: str, value, choices) -> None:
    if value is not None and value not in choices:
        raise ValueError(f"{name} must be one of {', '.join(map(repr, choices))}, not {value!r}")


def read(
    path: Union[str, os.PathLike],
    *,
    bits: Optional[int] = None,
    packing: Optional[str] = None,
    mix: Optional[str] = None,
    skip_bits: Optional[int] = None,
) -> Recording:
    """Reads a G.726 stream from a WAV, AU or raw file, as g726dec does.

    A WAV or AU file's header gives the width; its packing and mix are the
    ones g726enc (or ``write``) recorded in it, or else the format's usual
    order (msb for WAV, lsb for AU), checked against the data: a file whose
    data clearly reads in the other order raises ValueError, and
    ``packing=`` decides. A raw file's width and packing, where not given,
    are the detector's, and only on a clear verdict. The arguments given
    override what the file says (``bits`` must agree with a header).
    """
    _check_choice("packing", packing, ("msb", "lsb"))
    _check_choice("mix", mix, ("library", "standard"))
    name = os.fspath(path)
    with open(name, "rb") as f:
        content = f.read()
    kind = _g726._container_of(content[:12])
    if kind == "a RIFF file":
        raise ValueError(f"{name} is a RIFF file that is not WAV, not a G.726 stream")
    if kind:
        try:
            info = _g726._read_container(content)
        except ValueError as e:
            raise ValueError(f"{name}: {e}") from None
        if bits is not None and bits != info["bits"]:
            raise ValueError(
                f"{name}: its header says {info['bits'] * 8} kbit/s, not {bits * 8}"
            )
        if skip_bits:
            raise ValueError(f"{name}: the stream of a {info['container'].upper()} file "
                             "starts with a whole codeword; skip_bits is for raw streams")
        chosen = packing or info["recorded_packing"]
        if chosen is None:
            usual = info["usual_packing"]
            v = _verdict(_g726._detect_file_packing(info["data"], info["bits"]))
            if v.clear and v.packing != usual:
                raise ValueError(
                    f"{name}: reads as {v.packing}, not {usual} (the usual order of "
                    f"{info['container'].upper()} files): give packing={v.packing!r} to decode "
                    f"it so, or packing={usual!r}"
                )
            chosen = usual
        return Recording(
            data=info["data"],
            bits=info["bits"],
            packing=chosen,
            mix=mix or info["recorded_mix"] or "library",
            container=info["container"],
            samples=info["samples"],
            note=info["note"],
        )
    if bits is None or packing is None:
        v = detect(content, rate=None if bits is None else bits * 8, packing=packing)
        if v.foreign:
            raise ValueError(f"{name}: not G.726: reads as {v.foreign}")
        if not v.clear:
            raise ValueError(
                f"{name}: cannot tell the reading ({v}); give bits= and packing="
            )
        bits, packing = v.bits, v.packing
        if skip_bits is None:
            skip_bits = v.skip_bits
    return Recording(
        data=content,
        bits=bits,
        packing=packing,
        mix=mix or "library",
        container="raw",
        skip_bits=skip_bits or 0,
    )


def _container_for(name: str, container: Optional[str]) -> str:
    if container is not None:
        _check_choice("container", container, ("raw", "wav", "au"))
        return container
    lower = name.lower()
    if lower.endswith(".wav"):
        return "wav"
    if lower.endswith((".au", ".snd")):
        return "au"
    return "raw"


def write(
    path: Union[str, os.PathLike],
    data: BytesLike,
    bits: int,
    *,
    packing: str = "msb",
    mix: str = "library",
    samples: Optional[int] = None,
    container: Optional[str] = None,
) -> None:
    """Writes a G.726 stream to a raw, WAV or AU file, as g726enc does.

    ``container`` ("raw", "wav" or "au") defaults to the name's extension:
    .wav, .au and .snd name their formats, anything else is raw. A WAV or
    AU file records the packing and the mix, so that ``read`` and g726dec
    decode it as written, and ``samples``, the samples coded (by default
    all the stream's codewords; ``len(pcm)`` where encode padded). AU has no
    encoding for 16 kbit/s.

    A regular file is replaced whole or not at all: the stream goes to a
    new file beside it, renamed over it when complete, keeping its
    permissions; a symbolic link's target is replaced, the link kept. Any
    other kind of file (a device, a FIFO) is written in place.
    """
    _check_choice("packing", packing, ("msb", "lsb"))
    _check_choice("mix", mix, ("library", "standard"))
    name = os.fspath(path)
    kind = _container_for(name, container)
    stream = bytes(memoryview(_as_bytes(data)))
    if isinstance(bits, bool) or not isinstance(bits, int) or not 2 <= bits <= 5:
        raise ValueError(f"bits must be 2, 3, 4 or 5, not {bits!r}")
    codewords = len(stream) * 8 // bits
    if samples is None:
        samples = codewords
    if isinstance(samples, bool) or not isinstance(samples, int) or not 0 <= samples <= codewords:
        raise ValueError(
            f"samples must be an int 0 .. {codewords} (the stream's codewords), not {samples!r}"
        )
    if kind == "au" and bits == 2:
        raise ValueError("AU files have no encoding for 16 kbit/s G.726; write raw or WAV")
    content = stream
    if kind != "raw":
        header = _g726._file_header(
            kind, bits, f"g726 (Python) {__version__}", packing, mix, len(stream), samples
        )
        content = header + stream + (b"\0" if kind == "wav" and len(stream) % 2 else b"")
    _replace(name, content)


def _as_bytes(data):
    # The same types and checks as decode.
    if isinstance(data, (bytes, bytearray, memoryview)):
        view = memoryview(data)
        if view.ndim != 1 or view.itemsize != 1:
            raise TypeError("data must be 1-D bytes")
        return view
    if isinstance(data, numpy.ndarray):
        if data.ndim != 1 or data.dtype != numpy.uint8:
            raise TypeError(f"data must be bytes or a 1-D uint8 array, not a {data.dtype} array "
                            f"of {data.ndim} dimensions")
        return numpy.ascontiguousarray(data)
    raise TypeError(f"data must be bytes, bytearray, memoryview or a uint8 array, not "
                    f"{type(data).__name__}")


def _replace(name: str, content: bytes) -> None:
    target = os.path.realpath(name)
    try:
        st = os.stat(target)
    except FileNotFoundError:
        st = None
    if st is not None and not stat.S_ISREG(st.st_mode):
        with open(target, "wb") as f:
            f.write(content)
        return
    directory = os.path.dirname(target) or "."
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".", suffix=".g726-partial")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(content)
            f.flush()
            os.fsync(f.fileno())
            if st is not None:
                os.chmod(f.fileno(), stat.S_IMODE(st.st_mode))
            else:
                umask = os.umask(0)
                os.umask(umask)
                os.chmod(f.fileno(), 0o666 & ~umask)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
