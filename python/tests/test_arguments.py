"""Whatever is passed, a coder answers with an exception that names the
problem, never a crash (pytest runs with faulthandler on)."""

import numpy
import pytest

import g726

SAMPLE_CASES = [
    (numpy.zeros(4, numpy.float64), TypeError, "float64"),
    (numpy.array([0.0, numpy.nan]), TypeError, "NaN"),
    (numpy.zeros(4, numpy.int32), TypeError, "int32"),
    (numpy.zeros(4, numpy.uint16), TypeError, "uint16"),
    (numpy.zeros(4, bool), TypeError, "bool"),
    (numpy.zeros((2, 3), numpy.int16), ValueError, "shape \\(2, 3\\)"),
    (numpy.int16(3), ValueError, "0-D"),
    (numpy.zeros((), numpy.int16), ValueError, "scalar"),
    (b"\x00\x01", TypeError, "bytes"),
    (bytearray(4), TypeError, "bytearray"),
    ("text", TypeError, "str"),
    (None, TypeError, "NoneType"),
    (3, TypeError, "int"),
    ([1, 2, 40000], ValueError, "40000"),
    ([1, -40000], ValueError, "-40000"),
    ([1.5, 2.0], TypeError, "floats"),
    ([True, False], TypeError, "booleans"),
    ([[1, 2], [3, 4]], ValueError, "shape"),
    ([1, "a"], TypeError, "list"),
    (memoryview(b"abcd"), TypeError, "format 'B'"),
    (memoryview(numpy.zeros((2, 2), numpy.int16)), ValueError, "2-D"),
]


@pytest.mark.parametrize("given,error,words", SAMPLE_CASES)
def test_bad_samples(given, error, words):
    with pytest.raises(error, match=words):
        g726.encode(given, 4)
    with g726.Encoder(4) as e, pytest.raises(error, match=words):
        e.encode(given)


BYTE_CASES = [
    ("text", TypeError, "str"),
    (numpy.zeros(4, numpy.int16), TypeError, "int16"),
    (numpy.zeros((2, 2), numpy.uint8), ValueError, "shape"),
    ([1, 2, 3], TypeError, "list"),
    (None, TypeError, "NoneType"),
    (memoryview(numpy.zeros(4, numpy.int16)), TypeError, "format 'h'"),
]


@pytest.mark.parametrize("given,error,words", BYTE_CASES)
def test_bad_bytes(given, error, words):
    with pytest.raises(error, match=words):
        g726.decode(given, 4)
    with g726.Decoder(4) as d, pytest.raises(error, match=words):
        d.decode(given)
    with pytest.raises(error, match=words):
        g726.detect(given)


OPTION_CASES = [
    (dict(bits=1), ValueError, "not 1"),
    (dict(bits=6), ValueError, "not 6"),
    (dict(bits=4.0), TypeError, "float"),
    (dict(bits=True), TypeError, "bool"),
    (dict(bits="4"), TypeError, "str"),
    (dict(packing="big"), ValueError, "'big'"),
    (dict(packing=1), TypeError, "int"),
    (dict(mix="itu"), ValueError, "'itu'"),
    (dict(mix=None), TypeError, "NoneType"),
]


@pytest.mark.parametrize("options,error,words", OPTION_CASES)
def test_bad_options(options, error, words):
    options = {"bits": 4, **options}
    bits = options.pop("bits")
    with pytest.raises(error, match=words):
        g726.encode([0, 1], bits, **options)
    with pytest.raises(error, match=words):
        g726.decode(b"\x00", bits, **options)
    with pytest.raises(error, match=words):
        g726.Encoder(bits, **options)
    with pytest.raises(error, match=words):
        g726.Decoder(bits, **options)


@pytest.mark.parametrize("skip,error", [(-1, ValueError), (3, ValueError), (1.0, TypeError),
                                        (None, TypeError)])
def test_bad_skip_bits(skip, error):
    with pytest.raises(error, match="skip_bits"):
        g726.decode(b"\x00", 3, skip_bits=skip)
    with pytest.raises(error, match="skip_bits"):
        g726.Decoder(3, skip_bits=skip)


def test_bad_detect_limits():
    with pytest.raises(ValueError, match="rate"):
        g726.detect(b"\x00" * 100, rate=4)
    with pytest.raises(TypeError, match="rate"):
        g726.detect(b"\x00" * 100, rate="32")
    with pytest.raises(ValueError, match="packing"):
        g726.detect(b"\x00" * 100, packing="middle")
