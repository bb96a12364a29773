"""Many sections, or the samples of one probabilistic analysis, on a dask.distributed cluster.

map_sections: each task reads one section file, calculates it and hands back a small row (the
columns of `keltora calc --summary`); a section that fails is a row with its error, never a lost
batch. map_samples: the samples of one probabilistic run in parts, one task each; the parts
draw exactly the samples of the whole run, so the merged factors are those of one run on one
machine, bit for bit.

    from dask.distributed import Client
    import keltora.distributed
    client = Client("tcp://scheduler:8786")
    rows = keltora.distributed.map_sections(paths, client)
    run = keltora.distributed.map_samples("embankment.SDW", client, samples=100000)

The section files must be readable by the workers under the paths given (a shared folder).
"""
import math
import os

from . import _core

# The columns of a row, in the order of the command line's summary.
COLUMNS = ("file", "method", "F", "allowable", "verdict", "surface", "x", "y", "radius", "angle",
           "end_x", "end_y", "grid", "grids_searched", "time_s", "warnings", "error")


def calculate_file(path, threads=1, method=None, accept_warnings=False):
    """Reads and calculates one section file: its row (never raises for the section's faults)."""
    row = dict.fromkeys(COLUMNS)
    row["file"] = os.path.abspath(os.fspath(path))
    row["warnings"] = []
    try:
        section = _core.read(path, accept_warnings=accept_warnings)
        row["warnings"] = [str(w) for w in section.warnings]
        result = section.calculate(threads=threads, method=method)
    except (_core.Error, OSError, ValueError) as error:
        row["error"] = f"{type(error).__name__}: {error}"
        return row
    row["method"] = result.method
    row["allowable"] = result.allowable
    row["time_s"] = result.seconds
    row["warnings"] += list(result.warnings)
    if not result.has_result:
        row["error"] = result.messages[-1].text if result.messages else "no result"
        return row
    row.update(F=result.f, verdict=result.verdict, grid=result.grid,
               grids_searched=result.grids_searched)
    if result.circle is not None:
        row["surface"] = "circle"
        row["x"], row["y"], row["radius"] = result.circle
    else:
        line = result.line
        row.update(surface="line", x=line["x"], y=line["y"], angle=line["angle"])
        if line["end"] is not None:
            row["end_x"], row["end_y"] = line["end"]
    return row


def map_sections(paths, client, threads=1, method=None, accept_warnings=False):
    """Calculates every section file on the client's cluster: one row per file, in their order.

    threads: centres evaluated in parallel within one task (1: one core per task, the cluster
    spreads the files). A task that could not run at all (a worker lost, the module missing on a
    worker) gives a row with that error too."""
    from dask.distributed import wait

    paths = [os.fspath(p) for p in paths]
    futures = client.map(calculate_file, paths, threads=threads, method=method,
                         accept_warnings=accept_warnings, pure=False)
    wait(futures)
    rows = []
    for path, future in zip(paths, futures):
        if future.status == "finished":
            rows.append(future.result())
        else:
            row = dict.fromkeys(COLUMNS)
            row.update(file=os.path.abspath(path), warnings=[])
            try:
                error = future.exception()
                row["error"] = f"{type(error).__name__}: {error}"
            except Exception as lost:  # a cancelled future has no exception to give
                row["error"] = f"{type(lost).__name__}: {lost}"
            rows.append(row)
    return rows


def sample_part(path, first, count, samples, settings=None, sampling=None, seed=None, mode=None,
                accept_warnings=False):
    """Samples first .. first + count - 1 of a probabilistic run of one section: a dict of
    plain lists (index, f with None where a sample gave no factor, values, surfaces) and the
    run's variables and allowable factor."""
    section = _core.read(path, accept_warnings=accept_warnings)
    part = section.probability(settings, samples=samples, sampling=sampling, seed=seed, mode=mode,
                               threads=1, sensitivity=False, first=first, count=count)
    return {
        "index": part.index.tolist(),
        "f": [None if math.isnan(f) else f for f in part.f.tolist()],
        "values": part.values.tolist(),
        "surfaces": part.surfaces.tolist(),
        "variables": list(part.variables),
        "allowable": part.allowable,
        "completed": part.completed,
    }


def factor_statistics(factors, allowable):
    """The statistics of F as the program gives them (mean, sample sd, shares below 1 and
    below the allowable factor among the samples with a factor, the two reliability indices)."""
    with_factor = [f for f in factors if f is not None]
    n = len(with_factor)
    out = {"evaluated": len(factors), "with_factor": n, "without_factor": len(factors) - n,
           "mean": 0.0, "sd": 0.0, "min": 0.0, "max": 0.0, "below_one": 0,
           "below_allowable": 0, "p_below_one": 0.0, "p_below_allowable": 0.0,
           "beta_normal": 0.0, "beta_lognormal": 0.0}
    if n == 0:
        return out
    mean = 0.0
    m2 = 0.0
    for k, f in enumerate(with_factor, 1):  # the program's streamed order and rounding
        delta = f - mean
        mean += delta / k
        m2 += delta * (f - mean)
    sd = math.sqrt(m2 / (n - 1)) if n > 1 else 0.0
    below_one = sum(1 for f in with_factor if f < 1.0)
    below = sum(1 for f in with_factor if f < allowable)
    out.update(mean=mean, sd=sd, min=min(with_factor), max=max(with_factor), below_one=below_one,
               below_allowable=below, p_below_one=below_one / n, p_below_allowable=below / n)
    if sd > 0.0:
        out["beta_normal"] = (mean - 1.0) / sd
        if mean > 0.0:
            cov = sd / mean
            out["beta_lognormal"] = math.log(mean / math.sqrt(1.0 + cov * cov)) / math.sqrt(
                math.log1p(cov * cov))
    return out


def map_samples(path, client, samples=None, part_size=1000, settings=None, sampling=None,
                seed=None, mode=None, accept_warnings=False):
    """A probabilistic run of one section with its samples spread over the client's cluster,
    part_size samples per task: a dict with the samples in order (index, f, values, surfaces),
    the statistics of F over them, and the parts that failed (first, count, error) — their
    samples are missing from the lists and the statistics say how many were evaluated.

    samples, sampling ('mc' or 'lhs'), seed and mode ('fresh' or 'surface') override the
    settings file (the section's NAME.kel.json, or settings: a path, JSON text or a dict)."""
    from dask.distributed import wait

    path = os.fspath(path)
    if samples is None:
        samples = _settings_samples(path, settings)
    if part_size < 1:
        raise ValueError("part_size must be at least 1")
    starts = list(range(0, samples, part_size))
    counts = [min(part_size, samples - first) for first in starts]
    futures = client.map(sample_part, [path] * len(starts), starts, counts, samples=samples,
                         settings=settings, sampling=sampling, seed=seed, mode=mode,
                         accept_warnings=accept_warnings, pure=False)
    wait(futures)
    run = {"file": os.path.abspath(path), "samples": samples, "index": [], "f": [], "values": [],
           "surfaces": [], "variables": None, "allowable": None, "failed": []}
    for first, count, future in zip(starts, counts, futures):
        try:
            part = future.result()
        except Exception as error:  # a failed or lost task: its samples are missing
            run["failed"].append({"first": first, "count": count,
                                  "error": f"{type(error).__name__}: {error}"})
            continue
        for key in ("index", "f", "values", "surfaces"):
            run[key] += part[key]
        run["variables"] = part["variables"]
        run["allowable"] = part["allowable"]
    run["statistics"] = factor_statistics(run["f"], run["allowable"] or 1.0)
    return run


def _settings_samples(path, settings):
    """The number of samples the settings give."""
    import json

    if settings is None:
        settings = os.path.splitext(path)[0] + ".kel.json"
    if isinstance(settings, dict):
        data = settings
    elif isinstance(settings, str) and settings.lstrip().startswith("{"):
        data = json.loads(settings)
    else:
        with open(settings, encoding="utf-8") as f:
            data = json.load(f)
    return int(data.get("probability", {}).get("samples", 1000))


def local_client(workers=2):
    """A client of a LocalCluster of `workers` processes with one thread each."""
    from dask.distributed import Client, LocalCluster

    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    return Client(cluster)
