"""What a run gives back: one Result per run (or study point), with one
Analysis per analysis of the deck."""
from collections.abc import Mapping


def _find(names, name):
    """The key `name` stands for: itself, else the one equal but for case."""
    if name in names:
        return name
    folded = name.lower()
    for n in names:
        if n.lower() == folded:
            return n
    raise KeyError(name)


class Measurements(Mapping):
    """.meas results: name -> value, None for one that could not be made
    (`why_not` says why); `details` holds what is printed beside a value
    (at=, from=, to=, targ=, trig=)."""

    def __init__(self, rows=()):
        self._values = {}
        self.details = {}
        self.why_not = {}
        for name, made, value, details, why in rows:
            self._values[name] = value if made else None
            self.details[name] = dict(details)
            if not made:
                self.why_not[name] = why

    def __getitem__(self, name):
        return self._values[_find(self._values, name)]

    def __iter__(self):
        return iter(self._values)

    def __len__(self):
        return len(self._values)

    def __repr__(self):
        return "Measurements(" + ", ".join(f"{k}={v!r}" for k, v in self._values.items()) + ")"


class OperatingPoint(Mapping):
    """The operating point: signal name -> value, `units` name -> unit."""

    def __init__(self, analysis):
        self._values = {name: float(v[0]) for name, v in analysis._signals.items()}
        self.units = dict(analysis.units)
        self.meas = analysis.meas

    def __getitem__(self, name):
        return self._values[_find(self._values, name)]

    def __iter__(self):
        return iter(self._values)

    def __len__(self):
        return len(self._values)

    def to_dict(self):
        return dict(self._values)

    def __repr__(self):
        width = max((len(n) for n in self._values), default=0)
        rows = [f"  {n:<{width}}  {v:.6g} {self.units[n]}".rstrip() for n, v in self._values.items()]
        return "OperatingPoint(\n" + "\n".join(rows) + "\n)"


class Analysis(Mapping):
    """One analysis's points: its scale (`scale`, also under its own name:
    `time`, `frequency`, the swept source) and each saved signal as a
    float64 array (complex128 in AC), named as .print names them."""

    def __init__(self, raw):
        self.kind = raw["kind"]
        self.title = raw["title"]
        self.scale_name = raw["scale_name"]
        self.scale = raw["scale"]
        # a .dc of two sources: the outer source's value at each point
        self.outer_name = raw["outer_name"] or None
        self.outer = raw["outer"] if self.outer_name else None
        self._signals = {name: values for name, unit, values in raw["signals"]}
        self.units = {name: unit for name, unit, values in raw["signals"]}
        self.meas = Measurements(raw["measurements"])

    def __getitem__(self, name):
        return self._signals[_find(self._signals, name)]

    def __getattr__(self, name):
        # only called for what is not an attribute: the scale's own name
        if name != "_signals" and name.lower() == self.__dict__.get("scale_name", "").lower() and name:
            return self.scale
        if self.__dict__.get("outer_name") and name.lower() == self.outer_name.lower():
            return self.outer
        raise AttributeError(name)

    def __iter__(self):
        return iter(self._signals)

    def __len__(self):
        return len(self._signals)

    def to_dict(self):
        """{scale name: scale, signal: values, ...}, the arrays themselves."""
        d = {}
        if self.scale_name:
            d[self.scale_name] = self.scale
        if self.outer_name:
            d[self.outer_name] = self.outer
        d.update(self._signals)
        return d

    def plot(self, signals=None, ax=None):
        """Draws the signals (all by default) with matplotlib; AC as dB and
        degrees against log frequency. Returns the axes."""
        from .plotting import plot_analysis
        return plot_analysis(self, signals, ax)

    def __repr__(self):
        points = len(self.scale)
        kind = "complex128" if self.kind == "ac" else "float64"
        head = f"Analysis({self.kind}, {points} points"
        if self.scale_name and points:
            head += f", {self.scale_name} {self.scale[0]:.6g} to {self.scale[-1]:.6g}"
        names = ", ".join(f"{n} [{u}]" if u else n for n, u in self.units.items())
        return f"{head}, {kind}: {names})"


class Result:
    """One run (or one study point): `analyses` in deck order, and `op`,
    `dc`, `ac`, `tran` for the first of each kind; `meas` all measurements;
    `steps` the point's step values ({} without .step)."""

    def __init__(self, raw, steps):
        self.index = raw["index"]
        self.steps = {name: float(v) for (name, _), v in zip(steps, raw["values"])}
        self.analyses = []
        for a in raw["analyses"]:
            analysis = Analysis(a)
            self.analyses.append(OperatingPoint(analysis) if analysis.kind == "op" else analysis)
        self.notes = list(raw["notes"])
        self.meas = Measurements(())
        for a in self.analyses:
            self.meas._values.update(a.meas._values)
            self.meas.details.update(a.meas.details)
            self.meas.why_not.update(a.meas.why_not)

    def _first(self, kind):
        for a, k in zip(self.analyses, self._kinds()):
            if k == kind:
                return a
        raise AttributeError(f"the deck has no .{kind} analysis")

    def _kinds(self):
        return ["op" if isinstance(a, OperatingPoint) else a.kind for a in self.analyses]

    op = property(lambda self: self._first("op"))
    dc = property(lambda self: self._first("dc"))
    ac = property(lambda self: self._first("ac"))
    tran = property(lambda self: self._first("tran"))

    def __repr__(self):
        steps = " ".join(f"{k}={v:g}" for k, v in self.steps.items())
        lines = [f"Result({steps})" if steps else "Result("]
        for a, k in zip(self.analyses, self._kinds()):
            lines.append("  " + (f"op: {len(a)} values" if k == "op" else repr(a)))
        if len(self.meas):
            lines.append("  " + repr(self.meas))
        return "\n".join(lines) + "\n)"


class Study(list):
    """The Results of a study, one per point in the order of its points;
    `steps` maps each step's name to its values."""

    def __init__(self, results, steps):
        super().__init__(results)
        self.steps = {name: values for name, values in steps}

    def __repr__(self):
        axes = ", ".join(f"{name}: {len(v)} values" for name, v in self.steps.items())
        return f"Study({len(self)} points; {axes})"
