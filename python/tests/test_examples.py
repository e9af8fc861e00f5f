"""The bundled examples from Python give the command line's numbers, bit
for bit, in the arrays and types the module promises."""
import numpy as np
import pytest

import ams
from conftest import EXAMPLES, assert_same_bits, columns_of, run_host

SINGLE_RUNS = ["thermal_network.cir", "multi_instance.cir", "package_subcircuit.cir"]


@pytest.mark.parametrize("deck", SINGLE_RUNS)
def test_single_run_equals_csv(deck, host, tmp_path):
    files = run_host(host, EXAMPLES / deck, tmp_path)
    r = ams.run(EXAMPLES / deck)
    assert isinstance(r, ams.Result)
    kinds = [a.kind if isinstance(a, ams.Analysis) else "op" for a in r.analyses]
    for kind, analysis in zip(kinds, r.analyses):
        csv = files[kind] if len(kinds) > 1 else files["single"]
        if kind == "op":
            assert list(csv) == list(analysis)
            for name in analysis:
                assert_same_bits([analysis[name]], csv[name], f"{deck} op {name}")
            continue
        expected = columns_of(analysis)
        assert list(csv) == list(expected)
        for name, values in expected.items():
            assert_same_bits(values, csv[name], f"{deck} {kind} {name}")
            assert values.dtype == np.float64
        if kind == "ac":
            assert all(analysis[n].dtype == np.complex128 for n in analysis)


def test_study_equals_csv_and_measurements(host, tmp_path):
    deck = EXAMPLES / "tolerance_study.cir"
    files = run_host(host, deck, tmp_path)
    study = ams.run(deck, jobs=2)
    assert isinstance(study, ams.Study) and len(study) == 200
    tran, meas = files["single"], files["meas"]
    assert_same_bits([p.steps["run"] for p in study], meas["run"], "run numbers")
    assert_same_bits([p.meas["tjmax"] for p in study], meas["tjmax"], "tjmax")
    assert_same_bits(np.concatenate([p.tran.time for p in study]), tran["time"], "time")
    assert_same_bits(np.concatenate([p.tran["V(j)"] for p in study]), tran["V(j)"], "V(j)")
    rows = [np.full(len(p.tran.time), p.steps["run"]) for p in study]
    assert_same_bits(np.concatenate(rows), tran["run"], "run column")


def test_operating_point_has_units():
    op = ams.run(EXAMPLES / "thermal_network.cir").op
    # thermal nodes are temperatures, the branch of a thermal node a heat flow
    assert op.units["V(j)"] == "K" and op.units["I(Vamb)"] == "W"
    assert op["v(J)"] == op["V(j)"]  # names as written in the deck, any case
