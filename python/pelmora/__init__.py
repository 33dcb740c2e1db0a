"""The engine of pelmora-sim in Python, for a designer's own studies.

    import pelmora
    board = pelmora.Layout("layouts/classic.dat")
    base = pelmora.stats(board, exact=True, keep=True)   # the base flown once
    board.move_nail(40, 300, 200)
    print(pelmora.compare(base, board).diff)             # only what the move can reach flies

Every experiment takes the options of its pelmora-sim sub-command and gives the figures of its
--json report, to the last bit, as a Result: the report's members by their JSON names, arrays of
numbers as numpy arrays, and besides them counts, shares, draws, flights, stuck, no_pocket,
exact and launches. A long call releases the GIL, shows a bar with progress=True where tqdm is
installed, and stops on Ctrl+C with KeyboardInterrupt, handing nothing back.
"""

import numpy as _np

from ._pelmora import Layout, first_launch_phase, last_launch_phase
from . import _pelmora

__all__ = ["Layout", "Result", "stats", "compare", "by_phase", "sensitivity", "check", "tune",
           "first_launch_phase", "last_launch_phase"]


class Result:
    """A report: its JSON members as attributes (and as items), nested objects as Results."""

    def __init__(self, members):
        for key, value in members.items():
            setattr(self, key, _wrap(value))

    def __getitem__(self, key):
        return getattr(self, key)

    def __contains__(self, key):
        return key in vars(self)

    def keys(self):
        return [k for k in vars(self) if not k.startswith("_")]

    def __repr__(self):
        return "Result(" + ", ".join(self.keys()) + ")"

    def to_pandas(self):
        """The per-launch records (launches=True) as a pandas DataFrame, one row per launch."""
        import pandas
        if getattr(self, "launches", None) is None:
            raise ValueError("no per-launch records: run with launches=True")
        return pandas.DataFrame(self.launches)


def _wrap(value):
    if isinstance(value, dict):
        return Result(value)
    if isinstance(value, list):
        return [_wrap(v) for v in value]
    return value


def _pocket_arrays(result, pockets, suffix=""):
    """counts and shares, one per pocket, from the report's pockets."""
    setattr(result, "counts" + suffix, _np.array([p["count" + suffix] for p in pockets], dtype=_np.uint64))
    setattr(result, "shares" + suffix, _np.array([p["share" + suffix] for p in pockets], dtype=_np.float64))


def _result(members, kind):
    r = Result(members)
    r.draws = getattr(r, "balls", None)
    r.launches = getattr(r, "launches", None)
    if kind in ("stats", "compare"):
        _pocket_arrays(r, members["pockets"])
        if hasattr(r, "by_phase"):
            for b, raw in zip(r.by_phase, members["by_phase"]):
                _pocket_arrays(b, raw["pockets"])
                b.draws = b.balls
    if kind == "compare":
        _pocket_arrays(r, members["pockets"], "_b")
        r.diff = _np.array([p["diff"] for p in members["pockets"]], dtype=_np.float64)
    if kind == "sensitivity":
        _pocket_arrays(r, members["base"]["pockets"])
        r.no_pocket = r.base.no_pocket
        r.stuck = r.base.stuck
    if kind == "tune":
        # The proof's figures; the report's own members keep their names.
        r.draws = r.check.balls
        if "exact" not in members:
            r.exact = r.check.exact
        _pocket_arrays(r, members["pockets"])
        _pocket_arrays(r, members["pockets"], "_b")
    return r


class _Bar:
    """progress=True: a tqdm bar per stage where tqdm is installed (a terminal's or a notebook's),
    else nothing; progress may also be a callable (stage, done, total)."""

    def __init__(self, progress):
        self.call = None
        self.bar = None
        self.stage = None
        if callable(progress):
            self.call = progress
        elif progress:
            try:
                from tqdm.auto import tqdm
            except ImportError:
                return
            self.tqdm = tqdm
            self.call = self.show

    def show(self, stage, done, total):
        if stage != self.stage:
            self.close()
            self.stage = stage
            self.bar = self.tqdm(total=total or None, desc=stage, unit="flights")
        self.bar.n = done
        self.bar.refresh()

    def close(self):
        if self.bar is not None:
            self.bar.close()
            self.bar = None

    def __enter__(self):
        return self.call

    def __exit__(self, *exc):
        self.close()
        return False


def _layout(layout):
    return layout if isinstance(layout, Layout) else Layout(str(layout))


def _phases(phases):
    return None if phases is None else (int(phases[0]), int(phases[1]))


def stats(layout, exact=False, balls=None, seed=None, phases=None, threads=None, launches=False, keep=False,
          progress=False):
    """pelmora-sim stats: balls of a seed (10000 of seed 1 by default) or, exact=True, every draw of
    the complete launch set (phases=(A, B): those sweep phases only). launches=True: one record per
    launch (result.launches, a numpy structured array). keep=True: the result can be the first
    layout of compare(), which then flies only the launches the second layout's change can reach."""
    with _Bar(progress) as shown:
        return _result(_pelmora.stats(_layout(layout), exact, balls, seed, _phases(phases), threads, launches,
                                      keep, 0, shown), "stats")


def by_phase(layout, bins, exact=False, balls=None, seed=None, phases=None, threads=None, progress=False):
    """pelmora-sim stats --by-phase K: stats, and in result.by_phase the bins of launch position."""
    with _Bar(progress) as shown:
        return _result(_pelmora.stats(_layout(layout), exact, balls, seed, _phases(phases), threads, False, False,
                                      int(bins), shown), "stats")


def compare(a, b, exact=False, balls=None, seed=None, phases=None, threads=None, launches=False, progress=False):
    """pelmora-sim stats --compare: layout B against A over the same launches, paired. a may be the
    result of stats(..., keep=True): then its launches, and only those B's change can reach fly."""
    with _Bar(progress) as shown:
        if isinstance(a, Result):
            kept = getattr(a, "_kept", None)
            if kept is None:
                raise ValueError("compare: a result compares only when made by stats(..., keep=True)")
            if exact or balls is not None or seed is not None or phases is not None:
                raise ValueError("compare: a kept base brings its own launches (no exact, balls, seed or phases)")
            return _result(_pelmora.compare_kept(kept, _layout(b), threads, launches, shown), "compare")
        return _result(_pelmora.compare(_layout(a), _layout(b), exact, balls, seed, _phases(phases), threads,
                                        launches, shown), "compare")


def sensitivity(layout, exact=False, balls=None, seed=None, phases=None, threads=None, every_ball=False,
                progress=False):
    """pelmora-sim sensitivity: for every nail, how far taking it away moves each pocket's share."""
    with _Bar(progress) as shown:
        return _result(_pelmora.sensitivity(_layout(layout), exact, balls, seed, _phases(phases), threads,
                                            every_ball, shown), "sensitivity")


def check(layout, exact=False, balls=None, seed=None, phases=None, threads=None, frames=10000, progress=False):
    """pelmora-sim check: the findings about the layout as read (result.findings; empty: none)."""
    with _Bar(progress) as shown:
        return _result(_pelmora.check(_layout(layout), exact, balls, seed, _phases(phases), threads, frames, shown),
                       "check")


def tune(layout, target, out=None, radius=6, moves=None, balls=10000, check_balls=0, budget=None, time=0.0,
         seed=1, threads=None, phases=None, progress=False):
    """pelmora-sim tune: a search for nail moves towards target ("10,15,25,25,15,10", six numbers, or
    "max:K" / "min:K"), proved exact (or on check_balls held-out balls). result.tuned is the tuned
    Layout; out: also written there, as the game saves. budget: flights (None: the command's default,
    a number of complete sets of launches counted at cost)."""
    if not isinstance(target, str):
        target = ",".join(repr(float(t)) if not float(t).is_integer() else str(int(t)) for t in target)
    with _Bar(progress) as shown:
        flights = 0 if budget is None else budget
        return _result(_pelmora.tune(_layout(layout), target, "" if out is None else str(out), radius, moves,
                                     balls, check_balls, flights, time, seed, threads, _phases(phases), shown),
                       "tune")
