"""The Python module's overhead over the command line on one small run.

The same deck run REPEATS times each way, the median taken:
  ams-host   one process per run, `ams-host -q -o out.csv DECK` (what a
             script that calls the command line pays: start, run, write)
  ams.run    in one interpreter, the results as NumPy arrays
and, once, a fresh interpreter that imports ams and runs the deck. Prints
the times and the ratio ams.run / ams-host, which should stay below 1.2.
  /usr/bin/python3 bench/python_overhead.py [BUILD] [DECK] [REPEATS]
  (build, examples/thermal_network.cir, 200)
"""
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

root = pathlib.Path(__file__).resolve().parents[1]
build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else root / "build").resolve()
deck = str(pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else root / "examples" / "thermal_network.cir").resolve())
repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 200
sys.path.insert(0, str(build / "python"))
import ams  # noqa: E402


def median_time(run):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


with tempfile.TemporaryDirectory() as work:
    out = os.path.join(work, "out.csv")
    command = [str(build / "ams-host"), "-q", "-o", out, deck]
    cli = median_time(lambda: subprocess.run(command, check=True, stdout=subprocess.DEVNULL))
    module = median_time(lambda: ams.run(deck))
    start = time.perf_counter()
    subprocess.run([sys.executable, "-c", f"import ams; ams.run({deck!r})"], check=True,
                   env=dict(os.environ, PYTHONPATH=str(build / "python")))
    cold = time.perf_counter() - start

print(f"deck: {deck}, {repeats} runs each, median")
print(f"ams-host (one process per run): {cli * 1e3:8.2f} ms")
print(f"ams.run (in one interpreter):   {module * 1e3:8.2f} ms")
print(f"python3 -c 'import ams; ams.run(...)', once: {cold * 1e3:.1f} ms")
print(f"ams.run / ams-host: {module / cli:.2f}")
