"""Several threads with coders of their own give what one thread gives;
one coder called from two threads at once refuses the second call."""

import threading

import numpy
import pytest

import g726


def test_threads_with_their_own_coders(recordings):
    pcm = numpy.tile(numpy.concatenate(recordings), 8)  # long calls release the GIL
    expected = {bits: g726.encode(pcm, bits) for bits in (2, 3, 4, 5)}
    results, errors = {}, []

    def work(bits):
        try:
            with g726.Encoder(bits) as e:
                data = e.encode(pcm) + e.flush()
            samples = g726.decode(data, bits)
            results[bits] = (data, samples)
        except Exception as error:  # reported below, not lost in the thread
            errors.append(error)

    threads = [threading.Thread(target=work, args=(b,)) for b in (2, 3, 4, 5) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    for bits, (data, samples) in results.items():
        assert data == expected[bits]
        assert numpy.array_equal(samples, g726.decode(expected[bits], bits))


def test_one_coder_in_two_threads_refuses_the_second_call(recordings):
    pcm = numpy.tile(numpy.concatenate(recordings), 40)
    encoder = g726.Encoder(4)
    outcomes = []
    start = threading.Barrier(4)

    def work():
        start.wait()
        try:
            outcomes.append(len(encoder.encode(pcm)))
        except ValueError as error:
            outcomes.append(str(error))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    # Every call either coded the whole block or was refused, naming why.
    for outcome in outcomes:
        assert outcome == len(pcm) // 2 or "another thread" in outcome
    assert encoder.samples == len(pcm) * sum(isinstance(o, int) for o in outcomes)
