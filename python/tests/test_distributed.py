# keltora.distributed: a batch of the examples (and a missing and a damaged file) on a
# LocalCluster of two worker processes, every row as `keltora calc --summary` has it.
import json

import pytest

from conftest import EXAMPLES, run_cli

pytest.importorskip("dask.distributed")
import keltora  # noqa: E402
import keltora.distributed  # noqa: E402


@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_batch_on_a_local_cluster(cli, tmp_path):
    damaged = tmp_path / "damaged.SDW"
    lines = EXAMPLES[0].with_name("embankment.SDW").read_bytes().split(b"\r\n")
    damaged.write_bytes(b"\r\n".join(lines[:60]) + b"\r\n")
    paths = [str(p) for p in EXAMPLES] + [str(tmp_path / "missing.SDW"), str(damaged)]

    summary = tmp_path / "summary.json"
    run_cli("calc", *paths, "--quiet", "--workdir", tmp_path / "work", "--summary", summary)
    expected = {row["file"]: row for row in json.loads(summary.read_text(encoding="utf-8"))["files"]}

    with keltora.distributed.local_client(workers=2) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        rows = keltora.distributed.map_sections(paths, client)
    assert [row["file"] for row in rows] == [expected[row["file"]]["file"] for row in rows]
    for row in rows:
        want = expected[row["file"]]
        assert row["verdict"] == want["verdict"], row["file"]
        if want["F"] is None:
            assert row["F"] is None and row["error"], row["file"]
            continue
        assert row["error"] is None
        assert row["F"] == pytest.approx(want["F"], abs=1e-9)
        assert row["surface"] == want["surface"] and row["grid"] == want["grid"]
        for key in ("x", "y", "radius", "angle", "end_x", "end_y"):
            if want[key] is None:
                assert row[key] is None, key
            else:
                assert round(row[key], 3) == pytest.approx(want[key], abs=1e-9), key
    errors = {row["file"]: row["error"] for row in rows if row["error"]}
    assert "FileNotFoundError" in errors[str(tmp_path / "missing.SDW")]
    assert "DataLossError" in errors[str(damaged)]


@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_samples_on_a_local_cluster_are_the_whole_runs(tmp_path):
    import numpy as np

    from conftest import SOURCE_DIR
    path = SOURCE_DIR / "examples" / "yamagami_ueta.SDW"
    whole = keltora.read(path).probability(samples=50, sampling="lhs", seed=3, mode="surface",
                                           sensitivity=False)
    with keltora.distributed.local_client(workers=2) as client:
        run = keltora.distributed.map_samples(path, client, samples=50, part_size=12,
                                              sampling="lhs", seed=3, mode="surface")
        broken = keltora.distributed.map_samples(tmp_path / "missing.SDW", client, samples=10,
                                                 part_size=5, settings=path.with_suffix(".kel.json"))
    assert run["failed"] == [] and run["index"] == list(range(50))
    assert np.array_equal(np.array(run["f"], dtype=float), whole.f)
    assert np.array_equal(np.array(run["values"]), whole.values)
    for key, value in whole.statistics.items():
        assert run["statistics"][key] == pytest.approx(value, rel=1e-12, abs=1e-15), key
    # A section no worker can read: every part is a failure with its error, nothing is lost.
    assert [part["first"] for part in broken["failed"]] == [0, 5]
    assert all("FileNotFoundError" in part["error"] for part in broken["failed"])
    assert broken["statistics"]["evaluated"] == 0
