"""params= and options= act as the deck's own lines would."""
import numpy as np

import ams
from conftest import EXAMPLES, assert_same_bits

DIVIDER = "divider\n.param r=2\nV1 a 0 1\nR1 a b {r}\nR2 b 0 1\n.op\n"


def test_params_replace_the_deck_values_and_steps_win():
    assert ams.run(DIVIDER).op["V(b)"] == 1 / 3
    assert ams.run(DIVIDER, params={"r": 1}).op["V(b)"] == 0.5
    study = ams.run(DIVIDER + ".step param r list 3 4\n", params={"r": 1}, jobs=1)
    assert [p.steps for p in study] == [{"r": 3.0}, {"r": 4.0}]
    assert [p.op["V(b)"] for p in study] == [0.25, 0.2]


def test_options_equal_an_options_line():
    text = (EXAMPLES / "thermal_network.cir").read_text()
    written = ams.run(text.replace(".options method=trap", ".options method=gear interp"))
    given = ams.run(text, options={"method": "gear", "interp": True})
    assert_same_bits(given.tran["V(j)"], written.tran["V(j)"], "V(j)")
    # interp: the tstep grid of .tran 2.5m 20
    assert len(given.tran.time) == 8001 and given.tran.time[1] == 2.5e-3
    assert np.all(np.diff(given.tran.time) > 0)
