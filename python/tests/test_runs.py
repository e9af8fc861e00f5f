"""Runs over time: memory over many runs, a stopped run, runs from several
threads, progress."""
import os
import signal
import threading

import pytest

import ams
from conftest import EXAMPLES, assert_same_bits

SMALL = """small: a heat source into one RC
Vpw pw 0 DC 10 PWL(0 0 1m 10)
N1 0 j IDEAL-Q_TO_HEAT_FLOW K=0.8 q=V(pw)
Rj j 0 2
Cj j 0 1m
.print V(j)
.op
.ac dec 5 1 1k
.tran 0.1m 10m
"""
# 1e7 steps of 1 us: seconds of work
LONG = SMALL.replace(".tran 0.1m 10m", ".tran 1u 10 0 1u")


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_thousand_runs_leave_memory_flat():
    for _ in range(50):  # the allocator's and the loader's first growth
        ams.run(SMALL)
    before = resident_bytes()
    for _ in range(1000):
        r = ams.run(SMALL)
    growth = resident_bytes() - before
    print(f"resident memory over 1000 runs: {before / 1e6:.1f} MB, grew by {growth / 1e3:.0f} kB")
    assert len(r.tran.time) > 10
    assert growth < 1_000_000


@pytest.mark.parametrize("deck", [LONG, LONG + ".step param rj list 1 2 3 4\n"], ids=["run", "study"])
def test_interrupted_run_raises_and_the_next_run_works(deck):
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            ams.run(deck, jobs=2)
    finally:
        timer.cancel()
    r = ams.run(SMALL)
    assert r.tran.time[-1] == 10e-3


def test_runs_from_threads_equal_a_run_alone():
    alone = ams.run(EXAMPLES / "thermal_network.cir")
    results = [None] * 4

    def one(k):
        results[k] = ams.run(EXAMPLES / "thermal_network.cir")

    threads = [threading.Thread(target=one, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        for name in alone.tran:
            assert_same_bits(r.tran[name], alone.tran[name], name)
            assert_same_bits(r.ac[name].view(float), alone.ac[name].view(float), name)


def test_study_is_the_same_for_any_jobs():
    deck = EXAMPLES / "tolerance_study.cir"
    one, four = ams.run(deck, jobs=1), ams.run(deck, jobs=4)
    assert [p.steps for p in one] == [p.steps for p in four]
    for a, b in zip(one, four):
        assert_same_bits(a.tran.time, b.tran.time, "time")
        assert_same_bits(a.tran["V(j)"], b.tran["V(j)"], "V(j)")
        assert a.meas["tjmax"] == b.meas["tjmax"]


@pytest.mark.parametrize("deck", [SMALL, str(EXAMPLES / "tolerance_study.cir")])
def test_progress_rises_to_one(deck):
    seen = []
    ams.run(deck, progress=seen.append)
    assert seen and seen[-1] == 1.0
    assert seen == sorted(seen)


def test_error_in_progress_callback_stops_the_run():
    def refuse(fraction):
        raise ValueError("enough")

    with pytest.raises(ValueError, match="enough"):
        ams.run(LONG, progress=refuse)
