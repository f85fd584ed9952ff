"""G.726 files: what write makes, read and g726dec read alike; what g726enc
makes, read reads as written; a file is replaced whole or not at all."""

import os
import stat

import numpy
import pytest

import g726


@pytest.mark.parametrize("name,bits,packing,mix", [
    ("a.wav", 3, "msb", "library"),
    ("a.wav", 2, "lsb", "standard"),
    ("a.au", 5, "lsb", "library"),
    ("a.snd", 4, "msb", "standard"),
    ("a.g726", 4, "lsb", "library"),
])
def test_written_files_read_back_and_decode_as_g726dec_does(tools, tmp_path, speech, name, bits,
                                                            packing, mix):
    pcm = speech[:8001]
    data = g726.encode(pcm, bits, packing=packing, mix=mix)
    path = tmp_path / name
    g726.write(path, data, bits, packing=packing, mix=mix, samples=len(pcm))
    raw = name.endswith(".g726")
    r = g726.read(path, **(dict(bits=bits, packing=packing, mix=mix) if raw else {}))
    assert (r.data, r.bits, r.packing, r.mix) == (data, bits, packing, mix)
    decoded = r.decode()
    assert len(decoded) == (len(data) * 8 // bits if raw else len(pcm))
    assert numpy.array_equal(decoded[:len(pcm)], g726.decode(data, bits, packing=packing,
                                                             mix=mix)[:len(pcm)])
    out = tmp_path / "decoded.raw"
    told = ["-b", str(bits), "-p", packing, "--mix", mix] if raw else []
    result = tools.run(tools.decoder, "-q", "--raw", *told, str(path), str(out))
    assert result.returncode == 0, result.stderr
    assert numpy.array_equal(numpy.frombuffer(out.read_bytes(), "<i2"), decoded)


@pytest.mark.parametrize("container", ["wav", "au"])
def test_files_of_g726enc_read_as_written(tools, tmp_path, speech, container):
    # The same stream written by g726enc and by write reads back alike.
    pcm = speech[:999]
    source = tmp_path / "in.raw"
    source.write_bytes(pcm.astype("<i2").tobytes())
    theirs = tmp_path / f"theirs.{container}"
    result = tools.run(tools.encoder, "-q", "--raw", "-b", "3", "-p", "lsb", str(source),
                       str(theirs))
    assert result.returncode == 0, result.stderr
    recording = g726.read(theirs)
    assert (recording.bits, recording.packing, recording.mix, recording.samples) == \
        (3, "lsb", "library", len(pcm))
    assert recording.data == g726.encode(pcm, 3, packing="lsb")
    mine = tmp_path / f"mine.{container}"
    g726.write(mine, recording.data, 3, packing="lsb", samples=len(pcm))
    assert g726.read(mine) == g726.read(theirs)


def test_raw_files_are_read_by_detection(tmp_path, recordings):
    pcm = numpy.concatenate(recordings)
    data = g726.encode(pcm, 5, packing="lsb")
    (tmp_path / "cut.g726").write_bytes(data[2:])
    r = g726.read(tmp_path / "cut.g726")
    assert (r.bits, r.packing, r.container, r.skip_bits) == (5, "lsb", "raw", (5 - 16 % 5) % 5)
    told = g726.read(tmp_path / "cut.g726", bits=5, packing="lsb", skip_bits=r.skip_bits)
    assert told == r
    (tmp_path / "noise.g726").write_bytes(os.urandom(4000))
    with pytest.raises(ValueError, match="cannot tell"):
        g726.read(tmp_path / "noise.g726")
    (tmp_path / "pcm.raw").write_bytes(pcm[:16000].astype("<i2").tobytes())
    with pytest.raises(ValueError, match="not G.726"):
        g726.read(tmp_path / "pcm.raw")


def test_a_files_usual_order_is_checked_against_its_data(tmp_path, recordings):
    # A WAV file without a record of its packing is read msb first, but
    # not when its data clearly reads lsb first.
    pcm = numpy.concatenate(recordings)
    data = g726.encode(pcm, 4, packing="lsb")
    path = tmp_path / "camera.wav"
    g726.write(path, data, 4, packing="lsb")
    content = path.read_bytes().replace(b"packing=lsb", b"packing=xyz")
    path.write_bytes(content)
    with pytest.raises(ValueError, match="reads as lsb, not msb"):
        g726.read(path)
    assert g726.read(path, packing="lsb").data == data


@pytest.mark.parametrize("content,words", [
    (b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
     b"\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00", "PCM"),
    (b".snd\x00\x00\x00\x18\xff\xff\xff\xff\x00\x00\x00\x03\x00\x00\x1f\x40\x00\x00\x00\x01",
     "not G.726"),
    (b"RIFF\x04\x00\x00\x00AVI ", "RIFF"),
    (b"RIFF", "RIFF"),
])
def test_files_of_other_contents_are_refused_with_their_name(tmp_path, content, words):
    path = tmp_path / "other.wav"
    path.write_bytes(content)
    with pytest.raises(ValueError, match=words) as e:
        g726.read(path)
    assert str(path) in str(e.value)


WRITE_ERRORS = [
    (dict(bits=2, container="au"), "16 kbit/s"),
    (dict(bits=7), "bits"),
    (dict(bits=4, samples=9), "samples"),
    (dict(bits=4, container="ogg"), "container"),
    (dict(bits=4, packing="big"), "packing"),
]


@pytest.mark.parametrize("options,words", WRITE_ERRORS)
def test_bad_writes_touch_nothing(tmp_path, options, words):
    path = tmp_path / "kept.wav"
    path.write_bytes(b"precious")
    with pytest.raises((ValueError, TypeError), match=words):
        g726.write(path, b"\x12\x34", **options)
    assert path.read_bytes() == b"precious"
    assert os.listdir(tmp_path) == ["kept.wav"]


def test_a_replaced_file_keeps_its_link_and_mode(tmp_path):
    target = tmp_path / "real.g726"
    target.write_bytes(b"old")
    target.chmod(0o640)
    link = tmp_path / "link.g726"
    link.symlink_to(target.name)
    g726.write(link, b"\x01\x02\x03", 4)
    assert link.is_symlink() and target.read_bytes() == b"\x01\x02\x03"
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert sorted(os.listdir(tmp_path)) == ["link.g726", "real.g726"]


def test_devices_and_fifos_are_written_in_place(tmp_path):
    g726.write("/dev/null", b"\x01\x02", 4)
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        g726.write(fifo, b"\x05\x06", 4)
        assert os.read(reader, 10) == b"\x05\x06"
    finally:
        os.close(reader)
    assert stat.S_ISFIFO(os.stat(fifo).st_mode)
