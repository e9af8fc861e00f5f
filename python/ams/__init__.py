"""The ams-host simulator in this process, results as NumPy arrays.

    import ams
    r = ams.run("examples/thermal_network.cir")
    r.tran.time, r.tran["V(j)"], r.op["V(j)"], r.op.units["V(j)"]

Runs are served one at a time per process (the plug-ins keep module-level
state); a study's points run on worker processes (``jobs=``).
"""
import os
import warnings

from . import _core
from ._site import MODEL_DIRS
from .results import Analysis, Measurements, OperatingPoint, Result, Study

__all__ = ["run", "MODEL_DIRS", "Error", "NetlistError", "SimulationError", "Note",
           "Result", "Study", "Analysis", "OperatingPoint", "Measurements"]


class Error(Exception):
    """A run that failed: the message as ams-host prints it, and its place
    (file, line, column; None and 0 where it has none)."""

    def __init__(self, message, file=None, line=0, column=0, point=None):
        super().__init__(message)
        self.message = message
        self.file = file
        self.line = line
        self.column = column
        self.point = point  # the study point (from 0) that failed


class NetlistError(Error):
    """The deck could not be read."""


class SimulationError(Error):
    """The circuit could not be built or an analysis failed."""


class Note(UserWarning):
    """What still simulates but deserves a look, as ams-host notes it."""


def _option_text(name, value):
    if value is True:
        return name
    if isinstance(value, float):
        return f"{name}={value!r}"
    return f"{name}={value}"


def _deck_of(deck):
    """(path, text, from_text): text when the string holds a line break."""
    if isinstance(deck, os.PathLike):
        return os.fspath(deck), "", False
    if not isinstance(deck, str):
        raise TypeError("deck must be a path or the text of a deck")
    if "\n" in deck:
        return "<deck>", deck, True
    return deck, "", False


def _raise(failure, raw):
    if failure["kind"] == "stopped":
        raise KeyboardInterrupt(failure["message"])
    cls = NetlistError if failure["kind"] == "netlist" else SimulationError
    point = failure["point"] if failure["point"] >= 0 else None
    message = failure["message"]
    if point is not None:
        values = next(p["values"] for p in raw["points"] if p["index"] == point)
        named = " ".join(f"{name}={v:g}" for (name, _), v in zip(raw["steps"], values))
        message = f"point {point + 1} ({named}): {message}"
    raise cls(message, failure["file"] or None, failure["line"], failure["column"], point)


def _warn_notes(raw):
    lines = list(raw["notes"])
    for p in raw["points"]:
        lines += p["notes"]
        for a in p["analyses"]:
            lines += a["warnings"]
            lines += [f"measurement {m[0]} not made: {m[4]}" for m in a["measurements"] if not m[1]]
    for line in dict.fromkeys(lines):
        warnings.warn(line, Note, stacklevel=3)


def run(deck, models=None, params=None, options=None, jobs=None, progress=None):
    """Reads, builds and runs a deck (a path, or its text) with every analysis.

    models: a folder (or a list of them) searched first for plug-ins.
    params: {name: value} replacing the deck's .param values.
    options: {name: value} as .options entries (True for a switch).
    jobs: worker processes for a study (default: one per core).
    progress: called with the fraction done, now and then.

    Returns a Result, or for a deck with .step a Study: a list of Results,
    one per point, each with its step values. Raises NetlistError or
    SimulationError; KeyboardInterrupt when stopped.
    """
    path, text, from_text = _deck_of(deck)
    if models is None:
        models = []
    elif isinstance(models, (str, os.PathLike)):
        models = [models]
    model_dirs = [os.fspath(m) for m in models] + MODEL_DIRS
    parameters = [(str(k), float(v)) for k, v in (params or {}).items()]
    option_list = [_option_text(str(k), v) for k, v in (options or {}).items() if v is not False]
    if jobs is not None and jobs < 1:
        raise ValueError("jobs must be at least 1")
    raw, failure = _core.run(path, text, from_text, parameters, option_list, model_dirs, jobs or 0, progress)
    if failure is not None:
        _raise(failure, raw)
    steps = [(name, vals) for name, vals in raw["steps"]]
    _warn_notes(raw)
    results = [Result(p, steps) for p in raw["points"]]
    if not steps:
        return results[0]
    return Study(results, steps)
