"""Plots through matplotlib, which is needed only here."""
import numpy as np


def plot_analysis(analysis, signals=None, ax=None):
    try:
        import matplotlib.pyplot as plt
    except ImportError as e:
        raise ImportError("plot() needs matplotlib (apt-get install python3-matplotlib)") from e
    names = list(signals) if signals is not None else list(analysis)
    if analysis.kind == "ac":
        if ax is None:
            _, ax = plt.subplots(2, 1, sharex=True)
        magnitude, phase = ax
        for n in names:
            v = analysis[n]
            magnitude.semilogx(analysis.scale, 20 * np.log10(np.abs(v)), label=n)
            phase.semilogx(analysis.scale, np.degrees(np.angle(v)), label=n)
        magnitude.set_ylabel("dB")
        phase.set_ylabel("degrees")
        phase.set_xlabel(analysis.scale_name)
        magnitude.legend()
        magnitude.set_title(analysis.title)
        return ax
    if ax is None:
        _, ax = plt.subplots()
    for n in names:
        unit = analysis.units.get(n, "")
        ax.plot(analysis.scale, analysis[n], label=f"{n} [{unit}]" if unit else n)
    ax.set_xlabel(analysis.scale_name)
    ax.set_title(analysis.title)
    ax.legend()
    return ax
