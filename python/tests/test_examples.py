"""The bundled examples from Python give the command line's numbers, bit
for bit, in the arrays and types the module promises."""
import numpy as np
import pytest

import ams
from conftest import EXAMPLES, assert_equals_host_files, assert_same_bits, run_host

SINGLE_RUNS = ["thermal_network.cir", "multi_instance.cir", "package_subcircuit.cir"]


@pytest.mark.parametrize("deck", SINGLE_RUNS)
def test_single_run_equals_csv(deck, host, tmp_path):
    files = run_host(host, EXAMPLES / deck, tmp_path)
    r = ams.run(EXAMPLES / deck)
    assert isinstance(r, ams.Result)
    assert_equals_host_files(r, files, deck)
    for a in r.analyses:
        if isinstance(a, ams.Analysis):
            wanted = np.complex128 if a.kind == "ac" else np.float64
            assert all(a[n].dtype == wanted for n in a), a.kind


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
