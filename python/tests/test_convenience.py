"""What notebook users reach for: to_dict, plot, repr."""
import numpy as np
import pytest

import ams
from conftest import EXAMPLES, assert_same_bits


@pytest.fixture(scope="module")
def thermal():
    return ams.run(EXAMPLES / "thermal_network.cir")


def test_to_dict_holds_the_scale_then_the_signals(thermal):
    d = thermal.tran.to_dict()
    assert list(d) == ["time", "V(j)", "V(c)", "V(hs)", "I(Vamb)", "N1.through", "N1.across"]
    assert d["time"] is thermal.tran.time and d["V(j)"] is thermal.tran["V(j)"]
    assert thermal.op.to_dict()["V(j)"] == thermal.op["V(j)"]


def test_repr_names_points_range_and_units(thermal):
    text = repr(thermal.tran)
    assert "tran, 8020 points, time 0 to 20" in text and "V(j) [K]" in text and "I(Vamb) [W]" in text
    assert "complex128" in repr(thermal.ac)
    assert "V(j)" in repr(thermal.op) and " K" in repr(thermal.op)
    assert repr(ams.run(EXAMPLES / "tolerance_study.cir", jobs=2)) == "Study(200 points; run: 200 values)"


def test_plot_draws_every_signal(thermal, tmp_path):
    pytest.importorskip("matplotlib")
    import matplotlib
    matplotlib.use("Agg")
    ax = thermal.tran.plot(["V(j)", "V(hs)"])
    lines = ax.get_lines()
    assert [l.get_label() for l in lines] == ["V(j) [K]", "V(hs) [K]"]
    assert np.array_equal(lines[0].get_ydata(), thermal.tran["V(j)"])
    magnitude, phase = thermal.ac.plot(["V(j)"])
    db = magnitude.get_lines()[0].get_ydata()
    assert np.allclose(db, 20 * np.log10(np.abs(thermal.ac["V(j)"])))
    magnitude.figure.savefig(tmp_path / "ac.png")


def test_print_par_is_a_signal_in_its_place():
    r = ams.run("t\nIp 0 j PULSE(0 150 1m 1u 1u 5m 20m)\nRj j c 0.8\nCj j 0 10m\nRc c 0 0.2\nCc c 0 50m\n"
                ".tran 0.1m 10m\n.print V(j) par('V(j) * V(c)') V(c)\n")
    assert list(r.tran.to_dict()) == ["time", "V(j)", "par('V(j)*V(c)')", "V(c)"]
    assert_same_bits(r.tran["par('V(j)*V(c)')"], r.tran["V(j)"] * r.tran["V(c)"], "par() column")
