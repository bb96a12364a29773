#!/usr/bin/env python3
# The cost of the Python module: the wall time of Section.calculate() beyond the core's own
# calculation (Result.seconds) on the search sections, and a batch of copies of the Yamagami &
# Ueta section on a LocalCluster of one and of two worker processes.
# Usage: PYTHONPATH=BUILD/python /usr/bin/python3 bench/python_module.py [REPETITIONS] [COPIES]
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

import keltora
import keltora.distributed

ROOT = pathlib.Path(__file__).resolve().parents[1]


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    copies = int(sys.argv[2]) if len(sys.argv) > 2 else 100

    print("== Python call overhead: calculate() wall time minus the core's calculation (ms)")
    for name in ("embankment.SDW", "yamagami_ueta.SDW", "benchmark.SDW"):
        section = keltora.read(ROOT / "examples" / name)
        overheads = []
        for _ in range(reps):
            started = time.perf_counter()
            result = section.calculate(threads=1)
            overheads.append((time.perf_counter() - started - result.seconds) * 1000)
        print(f"{name:20s} calc {result.seconds * 1000:8.1f} ms  overhead min {min(overheads):.3f} "
              f"median {statistics.median(overheads):.3f} ms")

    try:
        import dask.distributed  # noqa: F401
    except ImportError:
        return
    print(f"== {copies} copies of yamagami_ueta.SDW on a LocalCluster")
    folder = pathlib.Path(tempfile.mkdtemp())
    try:
        paths = []
        for i in range(copies):
            paths.append(folder / f"y{i:03d}.SDW")
            shutil.copy(ROOT / "examples" / "yamagami_ueta.SDW", paths[-1])
        times = {}
        for workers in (1, 2):
            with keltora.distributed.local_client(workers) as client:
                keltora.distributed.map_sections(paths[:2], client)  # workers warmed up
                started = time.perf_counter()
                rows = keltora.distributed.map_sections(paths, client)
                times[workers] = time.perf_counter() - started
            assert all(row["error"] is None for row in rows)
            print(f"{workers} worker(s): {times[workers]:.2f} s")
        print(f"speed-up {times[1] / times[2]:.2f}x")

        samples = 20 * copies
        print(f"== {samples} probabilistic samples of yamagami_ueta.SDW (fresh searches) in parts")
        section = ROOT / "examples" / "yamagami_ueta.SDW"
        for workers in (1, 2):
            with keltora.distributed.local_client(workers) as client:
                keltora.distributed.map_samples(section, client, samples=4, part_size=2, mode="fresh")
                started = time.perf_counter()
                run = keltora.distributed.map_samples(section, client, samples=samples,
                                                      part_size=samples // 8, mode="fresh")
                times[workers] = time.perf_counter() - started
            assert not run["failed"]
            print(f"{workers} worker(s): {times[workers]:.2f} s, "
                  f"P(F < Fa) = {run['statistics']['p_below_allowable']:.4f}")
        print(f"speed-up {times[1] / times[2]:.2f}x")
    finally:
        shutil.rmtree(folder)


# Dask starts its workers by spawning: the work runs only in the main process.
if __name__ == "__main__":
    main()
