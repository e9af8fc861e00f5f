"""Errors come as exceptions carrying the command line's message and its
place; notes go to Python's warnings."""
import subprocess
import warnings

import pytest

import ams

# (deck, exception, line, column): the deck's error at its place
ERROR_DECKS = [
    ("t\nR1 a 0 1x2\n.op\n", ams.NetlistError, 2, 8),
    ("t\nR1 a 0 1\n.foo\n.op\n", ams.NetlistError, 3, 1),
    ("t\nR1 a 0 {nope*2}\n.op\n", ams.NetlistError, 2, 9),
    ("t\nV1 a 0 1\nN1 a 0 NOSUCH K=1 q=V(a)\n.op\n", ams.SimulationError, 3, 1),
    ("t\nV1 a 0 1\nR1 a 0 1\n.print V(zz)\n.op\n", ams.NetlistError, 4, 10),
    ("t\nV1 a 0 1\nR1 a 0 1\n.print par('V(a)+x')\n.op\n", ams.NetlistError, 4, 18),
    ("t\nV1 a 0 1\nV2 a 0 2\n.op\n.end\n", ams.SimulationError, None, None),
]


@pytest.mark.parametrize("text,kind,line,column", ERROR_DECKS)
def test_error_deck_raises_at_its_place(text, kind, line, column, host, tmp_path):
    deck = tmp_path / "broken.cir"
    deck.write_text(text)
    cli = subprocess.run([host, "-q", str(deck)], capture_output=True, text=True)
    assert cli.returncode == 1
    with pytest.raises(kind) as raised:
        ams.run(deck)
    e = raised.value
    # the command line's words (it searches for models beside itself too)
    assert e.message.split(": ", 1)[-1][:40] in cli.stderr
    if line is None:
        return
    assert (e.file, e.line, e.column) == (str(deck), line, column)
    assert f"{deck}:{line}:{column}: error:" in cli.stderr


def test_deck_as_text_is_named_in_messages():
    with pytest.raises(ams.NetlistError) as raised:
        ams.run("t\nR1 a 0 1x2\n.op\n")
    assert (raised.value.file, raised.value.line, raised.value.column) == ("<deck>", 2, 8)


@pytest.mark.parametrize("settings", [{"params": {"r": 1.0}}, {"options": {"reltol": 1e-4}}])
def test_given_settings_keep_the_deck_line_numbers(settings):
    # the settings go in before .end; the error below them keeps its line
    with pytest.raises(ams.NetlistError) as raised:
        ams.run("t\n.param r=2\nR1 a 0 {r}\nR2 a 0 1x2\n.op\n.end\n", **settings)
    assert (raised.value.line, raised.value.column) == (4, 8)


def test_unknown_option_is_a_netlist_error():
    with pytest.raises(ams.NetlistError, match="unknown option"):
        ams.run("t\nV1 a 0 1\nR1 a 0 1\n.op\n", options={"nosuch": 1})


def test_failed_study_point_names_the_point():
    deck = "t\n.step param r list 1 -1 2\nV1 a 0 1\nR1 a 0 {r}\nR2 a 0 {1/(r+1)}\n.op\n"
    with pytest.raises(ams.SimulationError) as raised:
        ams.run(deck, jobs=2)
    assert raised.value.point == 1
    assert raised.value.message.startswith("point 2 (r=-1): ")


def test_notes_go_to_warnings():
    deck = "t\nV1 a 0 1\nR1 a 0 -2\n.op\n.plot v(a)\n.meas op never FIND V(a) AT=1\n"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        r = ams.run(deck)
    notes = [str(w.message) for w in caught if issubclass(w.category, ams.Note)]
    assert any("negative" in n and ":3:" in n for n in notes), notes
    assert any(".plot" in n for n in notes), notes
    assert r.op["V(a)"] == 1.0
