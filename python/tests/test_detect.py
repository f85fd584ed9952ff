"""The detector's verdicts are g726dec --detect's on the same bytes."""

import numpy
import pytest

import g726
from conftest import LIGHT


def streams(recordings):
    speech = numpy.concatenate(recordings)[:16000 if LIGHT else None]
    rng = numpy.random.default_rng(7)
    yield "random bytes", rng.integers(0, 256, 6000, dtype=numpy.uint8).tobytes()
    yield "16-bit PCM", speech[:8000].astype("<i2").tobytes()
    yield "text", b"RTP trace, not audio. " * 300
    yield "silence", bytes(4000)
    yield "too short", g726.encode(speech[:200], 4)
    for bits in (2, 3, 4, 5):
        for packing in ("msb", "lsb"):
            whole = g726.encode(speech, bits, packing=packing)
            yield f"{bits}-{packing}", whole
            yield f"{bits}-{packing} 1 s", g726.encode(speech[8000:16000], bits,
                                                      packing=packing)
            yield f"{bits}-{packing} cut", whole[3:]


@pytest.fixture(scope="module")
def table(recordings):
    return list(streams(recordings))


LIMITS = [(), (("rate", 32),), (("packing", "lsb"),), (("rate", 24), ("packing", "msb"))]


@pytest.mark.parametrize("limits", LIMITS, ids=lambda l: " ".join(f"{k}={v}" for k, v in l) or
                         "none")
def test_verdicts_are_g726dec_detect(tools, tmp_path, table, limits):
    if LIGHT and limits:
        pytest.skip("the light run compares the verdicts without limits only")
    options = []
    for key, value in limits:
        options += ["-r" if key == "rate" else "-p", str(value)]
    for name, data in table:
        verdict = g726.detect(data, **dict(limits))
        assert str(verdict) == tools.detect(tmp_path, data, *options), name


def test_verdict_fields(recordings):
    speech = numpy.concatenate(recordings)
    data = g726.encode(speech, 5, packing="lsb")[7:]
    v = g726.detect(data)
    assert v.clear and (v.rate, v.bits, v.packing) == (40, 5, "lsb")
    assert v.skip_bits == (5 - 56 % 5) % 5
    assert v.readings[0].bits == 5 and v.readings[0].skip_bits == v.skip_bits
    assert numpy.array_equal(g726.decode(data, 5, packing="lsb", skip_bits=v.skip_bits),
                             g726.decode(data, v.bits, packing=v.packing,
                                         skip_bits=v.skip_bits))
    noise = g726.detect(numpy.random.default_rng(1).integers(0, 256, 5000, numpy.uint8))
    assert (noise.rate, noise.packing, noise.clear) == (None, None, False) and noise.reason
    pcm = g726.detect(speech[:8000].astype("<i2").tobytes())
    assert pcm.foreign and "PCM" in pcm.foreign and not pcm.clear


@pytest.mark.skipif(LIGHT, reason="the light run leaves out long streams")
def test_a_long_stream_is_read_on_as_g726dec_reads_it(tools, tmp_path, recordings):
    # More than the first look (25 000 bytes) of steady tone, then speech:
    # the verdict needs what follows.
    t = numpy.arange(8000 * 8)
    tone = (8000 * numpy.sin(2 * numpy.pi * 1000 * t / 8000)).astype(numpy.int16)
    data = g726.encode(numpy.concatenate([tone, *recordings]), 4)
    assert len(data) > 25000
    v = g726.detect(data)
    assert str(v) == tools.detect(tmp_path, data)
    assert v.clear and v.bytes_judged > 25000
