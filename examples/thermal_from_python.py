"""The thermal example from Python: the operating point with its units, the
junction's peak, and the transient and the thermal impedance drawn.
    PYTHONPATH=build/python /usr/bin/python3 examples/thermal_from_python.py [out.png]
"""
import pathlib
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import ams  # noqa: E402

deck = pathlib.Path(__file__).with_name("thermal_network.cir")
r = ams.run(deck)
for name, value in r.op.items():
    print(f"{name:12} {value:8.3f} {r.op.units[name]}")
tran = r.tran
peak = np.argmax(tran["V(j)"])
print(f"hottest junction: {tran['V(j)'][peak]:.3f} degC at t = {tran.time[peak]:.3f} s")

fig, (temps, zth) = plt.subplots(1, 2, figsize=(11, 4))
tran.plot(["V(j)", "V(c)", "V(hs)"], ax=temps)
temps.set_ylabel("degC")
temps.set_title("junction, case and heatsink")
ac = r.ac
zth.loglog(ac.frequency, np.abs(ac["V(j)"]) / 0.8)
zth.set_xlabel("frequency (Hz)")
zth.set_ylabel("|Zth| (K/W)")
zth.set_title("thermal impedance, junction to ambient")
fig.tight_layout()
fig.savefig(sys.argv[1] if len(sys.argv) > 1 else "thermal_python.png", dpi=80)
