"""Many sections on a dask.distributed cluster: each task reads one section file, calculates it
and hands back a small row (the columns of `keltora calc --summary`); a section that fails is a
row with its error, never a lost batch.

    from dask.distributed import Client
    import keltora.distributed
    rows = keltora.distributed.map_sections(paths, Client("tcp://scheduler:8786"))

The section files must be readable by the workers under the paths given (a shared folder).
"""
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


def local_client(workers=2):
    """A client of a LocalCluster of `workers` processes with one thread each."""
    from dask.distributed import Client, LocalCluster

    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    return Client(cluster)
