"""What a call through the Python package costs over the C library.

    PYTHONPATH=build/release/python python3 python/bench/overhead.py build/release/bench/g726_bench

Times, in this process, Encoder.encode and Decoder.decode on 20 ms blocks
(160 samples, 80 bytes at 32 kbit/s) and g726.encode and g726.decode on one
long array of speech, then runs the C library's benchmark (Google Benchmark,
the same speech, the loop this processor runs) for the same work, and prints
both with the overhead per call. A benchmark, not a test: the figures depend
on the machine, only their ratio is worth quoting.
"""

import json
import platform
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

import numpy

import g726

ROOT = Path(__file__).resolve().parents[2]
BITS, BLOCK = 4, 160


def speech(seconds):
    with wave.open(str(ROOT / "examples" / "voice.wav")) as w:
        pcm = numpy.frombuffer(w.readframes(w.getnframes()), "<i2").astype(numpy.int16)
    return numpy.resize(pcm, 8000 * seconds)


def best_seconds(run, rounds=7):
    """The fastest of several rounds: the least disturbed by the machine."""
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def python_figures(pcm):
    blocks = [pcm[i:i + BLOCK] for i in range(0, len(pcm) - BLOCK + 1, BLOCK)]
    stream = g726.encode(pcm, BITS)
    pieces = [stream[i:i + BLOCK * BITS // 8] for i in range(0, len(stream), BLOCK * BITS // 8)]

    def encode_blocks():
        encoder = g726.Encoder(BITS)
        for block in blocks:
            encoder.encode(block)

    def decode_blocks():
        decoder = g726.Decoder(BITS)
        for piece in pieces:
            decoder.decode(piece)

    n = len(blocks) * BLOCK
    return {
        "encode": (best_seconds(encode_blocks) / len(blocks),
                   n / best_seconds(lambda: g726.encode(pcm, BITS))),
        "decode": (best_seconds(decode_blocks) / len(pieces),
                   n / best_seconds(lambda: g726.decode(stream, BITS))),
    }


def c_rates(bench):
    machine = platform.machine().lower()
    flags = Path("/proc/cpuinfo").read_text() if Path("/proc/cpuinfo").exists() else ""
    loop = "avx2" if machine in ("x86_64", "amd64") and " avx2" in flags else "portable"
    pattern = f"^(en|de)code/{loop}/speech/bits:{BITS}/block:{BLOCK}$"
    listed = subprocess.run([bench, "--benchmark_list_tests"], capture_output=True, text=True,
                            check=True).stdout.split()
    if not any(name.startswith(f"encode/{loop}/") for name in listed):
        loop = "portable"
        pattern = f"^(en|de)code/portable/speech/bits:{BITS}/block:{BLOCK}$"
    with tempfile.TemporaryDirectory() as scratch:
        report = Path(scratch) / "report.json"
        subprocess.run([bench, f"--benchmark_filter={pattern}", f"--benchmark_out={report}",
                        "--benchmark_out_format=json", "--benchmark_repetitions=5",
                        "--benchmark_report_aggregates_only=true"],
                       capture_output=True, check=True)
        results = json.loads(report.read_text())["benchmarks"]
    rates = {}
    for b in results:
        if b.get("aggregate_name") == "median":
            rates[b["run_name"].split("/")[0]] = b["items_per_second"]
    return loop, rates


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pcm = speech(20)
    py = python_figures(pcm)
    loop, rates = c_rates(sys.argv[1])
    print(f"32 kbit/s, speech, the C library's {loop} loop; medians of 5 C runs, "
          f"best of 7 Python rounds")
    print(f"{'':8} {'per 160-sample call':>36}   {'one long array (20 s)':>34}")
    print(f"{'':8} {'Python':>10} {'C':>10} {'overhead':>12}   {'Python':>12} {'C':>12} {'ratio':>7}")
    for direction in ("encode", "decode"):
        per_call, long_rate = py[direction]
        c_rate = rates[direction]
        c_call = BLOCK / c_rate
        print(f"{direction:8} {per_call * 1e6:8.2f}us {c_call * 1e6:8.2f}us "
              f"{(per_call - c_call) * 1e6:+10.2f}us   {long_rate / 1e6:8.1f} M/s {c_rate / 1e6:8.1f} M/s "
              f"{c_rate / long_rate:6.2f}x")


if __name__ == "__main__":
    main()
