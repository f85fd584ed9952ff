"""Encoding and decoding, one-shot and streaming, against the tools and the
C libraries on the same input: every width, packing and mix, lengths that
end inside a byte, blocks that end inside a codeword."""

import array
import itertools

import numpy
import pytest

import g726

WIDTHS = [2, 3, 4, 5]
PACKINGS = ["msb", "lsb"]
MIXES = ["library", "standard"]
# Lengths that end on a byte at every width, and inside one.
LENGTHS = [1, 7, 160, 1001, 20349]


def cases():
    for bits, packing, mix in itertools.product(WIDTHS, PACKINGS, MIXES):
        yield pytest.param(bits, packing, mix, id=f"{bits}-{packing}-{mix}")


@pytest.mark.parametrize("bits,packing,mix", cases())
def test_one_shot_is_the_tools(tools, tmp_path, speech, bits, packing, mix):
    for n in LENGTHS:
        pcm = speech[:n]
        data = g726.encode(pcm, bits, packing=packing, mix=mix)
        assert data == tools.encode(tmp_path, pcm, bits, packing, mix), n
        decoded = g726.decode(data, bits, packing=packing, mix=mix)
        assert decoded.dtype == numpy.int16
        assert numpy.array_equal(decoded, tools.decode(tmp_path, data, bits, packing, mix)), n


@pytest.mark.parametrize("bits", WIDTHS)
def test_one_shot_is_the_libraries(libraries, recordings, bits):
    for pcm in recordings:
        for n in (len(pcm), 999):
            data = g726.encode(pcm[:n], bits)
            assert data == libraries.encode(pcm[:n], bits)
            for packing, mix in itertools.product(PACKINGS, MIXES):
                mine = g726.decode(data, bits, packing=packing, mix=mix)
                theirs = libraries.decode(data, bits, packing == "lsb", mix == "standard")
                assert numpy.array_equal(mine, theirs), (packing, mix)


@pytest.mark.parametrize("bits,packing,mix", cases())
def test_streaming_is_one_shot(recordings, bits, packing, mix):
    rng = numpy.random.default_rng(bits)
    for pcm in recordings:
        whole = g726.encode(pcm, bits, packing=packing, mix=mix)
        cuts = numpy.sort(rng.integers(0, len(pcm), 12))
        with g726.Encoder(bits, packing=packing, mix=mix) as e:
            pieces = [e.encode(block) for block in numpy.split(pcm, cuts)]
            pieces.append(e.flush())
            assert e.samples == len(pcm)
        assert b"".join(pieces) == whole

        # Blocks of bytes end inside codewords at 3 and 5 bits.
        expected = g726.decode(whole, bits, packing=packing, mix=mix)
        byte_cuts = numpy.sort(rng.integers(0, len(whole), 12))
        with g726.Decoder(bits, packing=packing, mix=mix) as d:
            samples = [d.decode(whole[a:b]) for a, b in
                       zip([0, *byte_cuts], [*byte_cuts, len(whole)])]
            samples.append(d.flush())
        assert numpy.array_equal(numpy.concatenate(samples), expected)


@pytest.mark.parametrize("bits", [3, 5])
@pytest.mark.parametrize("packing", PACKINGS)
def test_cut_streams_with_skip_bits_are_the_tools(tools, tmp_path, speech, bits, packing):
    data = g726.encode(speech[:4000], bits, packing=packing)
    for cut in range(1, bits + 1):
        stream = data[cut:]
        skip = (bits - (8 * cut) % bits) % bits
        whole = g726.decode(stream, bits, packing=packing, skip_bits=skip)
        assert numpy.array_equal(whole, tools.decode(tmp_path, stream, bits, packing,
                                                     skip_bits=skip))
        with g726.Decoder(bits, packing=packing, skip_bits=skip) as d:
            pieces = [d.decode(stream[i:i + 7]) for i in range(0, len(stream), 7)]
            pieces.append(d.flush())
        assert numpy.array_equal(numpy.concatenate(pieces), whole)


def test_every_kind_of_sample_input_codes_alike(speech):
    pcm = speech[:999]
    expected = g726.encode(pcm, 4)
    big_endian = pcm.astype(">i2")
    strided = numpy.repeat(pcm, 2)[::2]
    for given in (pcm, list(pcm.tolist()), tuple(pcm.tolist()), array.array("h", pcm.tolist()),
                  memoryview(pcm), big_endian, strided):
        assert g726.encode(given, 4) == expected, type(given)
    decoded = g726.decode(expected, 4)
    for given in (bytearray(expected), memoryview(expected),
                  numpy.frombuffer(expected, numpy.uint8),
                  numpy.repeat(numpy.frombuffer(expected, numpy.uint8), 2)[::2]):
        assert numpy.array_equal(g726.decode(given, 4), decoded), type(given)


def test_empty_input_gives_empty_output():
    assert g726.encode(numpy.zeros(0, numpy.int16), 3) == b""
    assert g726.encode([], 3) == b""
    assert len(g726.decode(b"", 3)) == 0
    with g726.Encoder(5) as e:
        assert e.encode([]) == b"" and e.flush() == b""


def test_flush_pads_like_the_tools_and_ends_the_stream(speech):
    e = g726.Encoder(3)
    head = e.encode(speech[:5])   # 15 bits: one byte out, seven waiting
    assert len(head) == 1
    tail = e.flush()
    assert head + tail == g726.encode(speech[:5], 3)
    with pytest.raises(ValueError, match="after flush"):
        e.encode(speech[:5])
    e.close()
    with pytest.raises(ValueError, match="closed"):
        e.flush()


@pytest.mark.parametrize("bits", WIDTHS)
@pytest.mark.parametrize("law", ["alaw", "ulaw"])
def test_g711_output_is_g726decs(tools, tmp_path, speech, bits, law):
    data = g726.encode(speech, bits, packing="lsb")
    g711 = g726.decode(data, bits, packing="lsb", output=law)
    assert isinstance(g711, bytes) and len(g711) == len(data) * 8 // bits
    source = tmp_path / "in.g726"
    source.write_bytes(data)
    out = tmp_path / "out.g711"
    r = tools.run(tools.decoder, "-q", "--raw", "--raw-input", "-b", str(bits), "-p", "lsb",
                  "--format", law, "--no-check", str(source), str(out))
    assert r.returncode == 0, r.stderr
    assert out.read_bytes() == g711
    with g726.Decoder(bits, packing="lsb", output=law) as d:
        assert d.output == law
        pieces = [d.decode(data[i:i + 13]) for i in range(0, len(data), 13)] + [d.flush()]
    assert b"".join(pieces) == g711


def test_bad_output():
    with pytest.raises(ValueError, match="'mp3'"):
        g726.decode(b"\x00", 4, output="mp3")
    with pytest.raises(TypeError, match="output"):
        g726.Decoder(4, output=8)
