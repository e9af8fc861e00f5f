"""Shared helpers: the command line's CSV files read back, and arrays
compared bit for bit."""
import csv
import os
import pathlib
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


@pytest.fixture(scope="session")
def host():
    return os.environ.get("AMS_HOST", str(ROOT / "build" / "ams-host"))


def read_csv(path):
    """{column: float64 array} of a CSV file the command line wrote."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    return {name: np.array([float(r[k]) for r in body]) for k, name in enumerate(header)}


def run_host(host, deck, out_dir, *args):
    """Runs ams-host with -o into out_dir; its CSV files by analysis kind
    ('tran', 'meas', ...); a deck of one analysis writes out.csv."""
    out = pathlib.Path(out_dir) / "out.csv"
    subprocess.run([host, "-q", "-o", str(out), *args, str(deck)], check=True, capture_output=True)
    files = {}
    for p in pathlib.Path(out_dir).glob("out*.csv"):
        parts = p.name.split(".")
        files[".".join(parts[1:-1]) or "single"] = read_csv(p)
    return files


def same_bits(a, b):
    a = np.ascontiguousarray(a, dtype=np.float64)
    b = np.ascontiguousarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.int64), b.view(np.int64))


def assert_same_bits(a, b, what):
    assert same_bits(a, b), f"{what}: arrays differ"


def columns_of(analysis):
    """The CSV columns an analysis of a Result stands for: the scale, then
    each signal (re() and im() in AC)."""
    cols = {}
    if analysis.scale_name:
        cols[analysis.scale_name] = analysis.scale
    for name in analysis:
        v = analysis[name]
        if np.iscomplexobj(v):
            cols[f"re({name})"] = v.real
            cols[f"im({name})"] = v.imag
        else:
            cols[name] = v
    return cols


def assert_equals_host_files(result, files, what):
    """Every analysis of `result` equals the CSV file ams-host wrote for it
    (run_host's files), column for column and bit for bit."""
    import ams
    kinds = ["op" if isinstance(a, ams.OperatingPoint) else a.kind for a in result.analyses]
    for kind, analysis in zip(kinds, result.analyses):
        csv = files[kind] if len(kinds) > 1 else files["single"]
        expected = {n: [analysis[n]] for n in analysis} if kind == "op" else columns_of(analysis)
        assert list(csv) == list(expected), f"{what} {kind}: columns"
        for name, values in expected.items():
            assert_same_bits(values, csv[name], f"{what} {kind} {name}")
