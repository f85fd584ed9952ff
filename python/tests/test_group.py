"""Groups code every channel as its own Encoder or Decoder would, whatever
the frame's layout in memory, with restarts, and refuse to pad silently."""

import numpy
import pytest

import g726


def channels_of(recordings, count, length):
    """count channels of real speech, each from another place."""
    pcm = numpy.concatenate(recordings)
    starts = numpy.linspace(0, len(pcm) - length - 1, count).astype(int)
    return numpy.stack([pcm[s:s + length] for s in starts])


def layouts(frame):
    """The same frame as rows, as columns, and as strided or Fortran views."""
    yield frame, 0
    yield numpy.ascontiguousarray(frame.T), 1
    yield numpy.asfortranarray(frame), 0
    yield numpy.repeat(frame, 2, axis=1)[:, ::2], 0
    yield numpy.repeat(frame.T, 2, axis=0)[::2], 1


@pytest.mark.parametrize("bits", [2, 3, 4, 5])
@pytest.mark.parametrize("channels,packing,mix", [(1, "msb", "library"), (17, "msb", "library"),
                                                  (40, "lsb", "library"), (17, "lsb", "standard"),
                                                  (3, "msb", "standard")])
def test_encoding_group_is_an_encoder_per_channel(recordings, bits, channels, packing, mix):
    frames = 6
    pcm = channels_of(recordings, channels, 160 * frames)
    expected = [g726.encode(pcm[c], bits, packing=packing, mix=mix) for c in range(channels)]
    for layout in range(5):
        with g726.Group(channels, bits, packing=packing, mix=mix) as group:
            out = []
            for f in range(frames):
                frame, axis = list(layouts(pcm[:, 160 * f:160 * (f + 1)]))[layout]
                result = group.code(frame, channels_axis=axis)
                out.append(result if axis == 0 else result.T)
        got = numpy.concatenate(out, axis=1)
        for c in range(channels):
            assert got[c].tobytes() == expected[c], (layout, c)


@pytest.mark.parametrize("bits", [2, 3, 4, 5])
@pytest.mark.parametrize("packing", ["msb", "lsb"])
@pytest.mark.parametrize("mix", ["library", "standard"])
def test_decoding_group_is_a_decoder_per_channel(recordings, bits, packing, mix):
    channels, frame_bytes = 19, 10 * bits
    pcm = channels_of(recordings, channels, 4000)
    streams = numpy.stack([numpy.frombuffer(g726.encode(p, bits, packing=packing, mix=mix),
                                            numpy.uint8) for p in pcm])
    with g726.Group(channels, bits, decode=True, packing=packing, mix=mix) as group:
        pieces = [group.code(streams[:, i:i + frame_bytes])
                  for i in range(0, streams.shape[1], frame_bytes)]
    got = numpy.concatenate(pieces, axis=1)
    for c in range(channels):
        assert numpy.array_equal(got[c], g726.decode(streams[c].tobytes(), bits,
                                                     packing=packing, mix=mix))


def test_restarts_and_uneven_counts(recordings):
    channels, bits = 5, 3
    pcm = channels_of(recordings, channels, 3 * 101)
    group = g726.Group(channels, bits)
    restart = [False, True, False, False, True]
    first = group.code(pcm[:, :101], return_counts=True)
    # 101 samples of 3 bits: 37 bytes and 7 bits waiting in every channel.
    assert numpy.array_equal(first[1], [37] * channels)
    # A restart discards the waiting bits: those channels give fewer bytes,
    # and without return_counts the call is refused, changing nothing.
    with pytest.raises(ValueError, match="return_counts"):
        group.code(pcm[:, 101:202], restart=restart)
    second, second_counts = group.code(pcm[:, 101:202], restart=restart, return_counts=True)
    assert list(second_counts) == [38, 37, 38, 38, 37]
    # An empty frame's restarts wait for the next frame.
    empty = group.code(numpy.zeros((channels, 0), numpy.int16), restart=[1, 0, 0, 0, 0])
    assert empty.shape == (channels, 0)
    third, third_counts = group.code(pcm[:, 202:], return_counts=True)
    for c in range(channels):
        e = g726.Encoder(bits)
        assert first[0][c].tobytes() == e.encode(pcm[c, :101])
        if restart[c]:
            e = g726.Encoder(bits)
        assert second[c, :second_counts[c]].tobytes() == e.encode(pcm[c, 101:202])
        if c == 0:
            e = g726.Encoder(bits)
        assert third[c, :third_counts[c]].tobytes() == e.encode(pcm[c, 202:])
        assert not second[c, second_counts[c]:].any() and not third[c, third_counts[c]:].any()


GROUP_ERRORS = [
    (dict(frame=numpy.zeros((4, 8), numpy.int16)), ValueError, "4 rows"),
    (dict(frame=numpy.zeros((8, 4), numpy.int16)), ValueError, "8 rows"),
    (dict(frame=numpy.zeros((3, 8), numpy.float32)), TypeError, "float32"),
    (dict(frame=numpy.zeros((3, 8), numpy.uint8)), TypeError, "uint8"),
    (dict(frame=numpy.zeros(8, numpy.int16)), ValueError, "1-D"),
    (dict(frame=b"abc"), TypeError, "bytes"),
    (dict(frame=[[1, 2], [3, 4], [5, 70000]]), ValueError, "range"),
    (dict(frame=numpy.zeros((3, 8), numpy.int16), restart=[1, 0]), ValueError, "2 flags"),
    (dict(frame=numpy.zeros((3, 8), numpy.int16), restart="yes"), TypeError, "restart"),
    (dict(frame=numpy.zeros((3, 8), numpy.int16), channels_axis=2), ValueError, "channels_axis"),
]


@pytest.mark.parametrize("arguments,error,words", GROUP_ERRORS)
def test_bad_frames(arguments, error, words):
    group = g726.Group(3, 4)
    with pytest.raises(error, match=words):
        group.code(**arguments)
    # Nothing was coded: the group still starts every stream from reset.
    frame = numpy.arange(24, dtype=numpy.int16).reshape(3, 8) * 100
    assert group.code(frame)[1].tobytes() == g726.encode(frame[1], 4)


@pytest.mark.parametrize("arguments,error,words", [
    (dict(channels=0, bits=4), ValueError, "channels"),
    (dict(channels=70000, bits=4), ValueError, "channels"),
    (dict(channels=2, bits=4, packing="middle"), ValueError, "packing"),
    (dict(channels=2, bits=4, decode=True, mix="itu"), ValueError, "mix"),
    (dict(channels=2, bits=9), ValueError, "bits"),
])
def test_bad_groups(arguments, error, words):
    with pytest.raises(error, match=words):
        g726.Group(**arguments)


def test_closed_group_refuses_calls():
    group = g726.Group(2, 4)
    group.close()
    with pytest.raises(ValueError, match="closed"):
        group.code(numpy.zeros((2, 8), numpy.int16))
