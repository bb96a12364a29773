# The comparison methods and the probabilistic analysis from Python against the command
# line's numbers (`keltora compare`, `keltora calc --method`, `keltora prob`), and a run split
# into parts giving exactly the samples of the whole run.
import json
import re

import numpy as np
import pytest

import keltora
from conftest import SOURCE_DIR, run_cli

CIRCULAR = [SOURCE_DIR / "examples" / name
            for name in ("yamagami_ueta.SDW", "embankment.SDW", "quay_backfill.SDW")]
WITH_SETTINGS = SOURCE_DIR / "examples" / "yamagami_ueta.SDW"


@pytest.mark.parametrize("path", CIRCULAR, ids=lambda p: p.name)
def test_compare_on_the_critical_circle_is_the_command_lines(cli, path):
    expected = json.loads(run_cli("compare", path, "--json").stdout)
    got = keltora.read(path).compare()
    assert got["circle"] == pytest.approx(
        (expected["circle"]["x"], expected["circle"]["y"], expected["circle"]["radius"]),
        abs=5e-4)
    assert [m["method"] for m in got["methods"]] == [m["method"] for m in expected["methods"]]
    for ours, theirs in zip(got["methods"], expected["methods"]):
        assert ours["status"] == theirs["status"], ours["method"]
        if theirs["F"] is None:
            # No number for a method without an admissible solution, and a reason instead.
            assert ours["f"] is None and ours["reason"]
        else:
            assert ours["f"] == pytest.approx(theirs["F"], abs=1e-9)
            if theirs["F_exact"] is not None:
                assert ours["f_exact"] == pytest.approx(theirs["F_exact"], abs=5e-6)
            if theirs["lambda"] is not None:
                assert ours["lambda"] == pytest.approx(theirs["lambda"], abs=5e-6)


def test_compare_on_a_given_circle_and_refusals(cli):
    section = keltora.read(WITH_SETTINGS)
    expected = json.loads(
        run_cli("compare", WITH_SETTINGS, "--centre", "8,14", "--radius", "10", "--json").stdout)
    got = section.compare(8.0, 14.0, 10.0)
    assert [m["f"] for m in got["methods"]] == [m["F"] for m in expected["methods"]]
    with pytest.raises(ValueError):
        section.compare(8.0, 14.0)  # a circle needs all three
    with pytest.raises(ValueError):
        section.compare(8.0, 14.0, -1.0)
    # A circle beside the slope cuts no mass: every method says why, none gives a number.
    away = section.compare(500.0, 500.0, 1.0)
    assert away["mass"] is None
    assert all(m["f"] is None and m["reason"] for m in away["methods"])
    line = keltora.read(SOURCE_DIR / "examples" / "wedge_line.SDW")
    with pytest.raises(keltora.Error):
        line.compare()


def test_search_by_a_comparison_method_is_calc_method(cli):
    printed = run_cli("calc", WITH_SETTINGS, "--quiet", "--method", "spencer").stdout
    m = re.search(r"critical circle: F = ([\d.]+)\s+centre \(([-\d.]+), ([-\d.]+)\)\s+R = ([\d.]+)",
                  printed)
    assert m, printed
    result = keltora.read(WITH_SETTINGS).calculate(method="spencer", threads=2)
    assert result.method == "spencer"
    assert result.f == pytest.approx(float(m.group(1)), abs=5e-4)
    assert result.circle == pytest.approx(tuple(float(g) for g in m.group(2, 3, 4)), abs=5e-4)
    assert result.verdict == ("OK" if "\nOK (" in printed else "OUT")
    assert result.slices is None  # the slice table is the section's own method's
    serial = keltora.read(WITH_SETTINGS).calculate(method="spencer", threads=1)
    assert (serial.f, serial.circle) == (result.f, result.circle)
    with pytest.raises(ValueError):
        keltora.read(WITH_SETTINGS).calculate(method="spencer", workdir="x")
    with pytest.raises(ValueError, match="comparison methods"):
        keltora.read(WITH_SETTINGS).calculate(method="sarma")


def test_probability_is_keltora_prob(cli):
    expected = json.loads(run_cli("prob", WITH_SETTINGS, "--samples", "60", "--mode", "surface",
                                  "--json", "--quiet", "--no-sensitivity").stdout)
    p = keltora.read(WITH_SETTINGS).probability(samples=60, mode="surface", sensitivity=False)
    assert p.completed and p.mode == "surface" and p.samples == 60
    assert p.variables == expected["variables"]
    for key in ("evaluated", "with_factor", "mean", "sd", "min", "max", "below_allowable"):
        assert p.statistics[key] == pytest.approx(expected["statistics"][key], rel=1e-12), key
    assert p.f.shape == (60,) and p.values.shape == (60, len(p.variables))
    assert np.nanmean(p.f) == pytest.approx(p.statistics["mean"], rel=1e-12)
    assert p.pf == p.statistics["p_below_allowable"]


def test_a_run_split_into_parts_gives_the_whole_runs_samples():
    section = keltora.read(WITH_SETTINGS)
    whole = section.probability(samples=90, sampling="lhs", seed=7, mode="surface",
                                sensitivity=False, threads=2)
    parts = [section.probability(samples=90, sampling="lhs", seed=7, mode="surface",
                                 sensitivity=False, threads=1, first=first, count=30)
             for first in (0, 30, 60)]
    assert np.array_equal(np.concatenate([p.index for p in parts]), np.arange(90))
    assert np.array_equal(np.concatenate([p.f for p in parts]), whole.f)
    assert np.array_equal(np.concatenate([p.values for p in parts]), whole.values)
    assert sum(p.statistics["evaluated"] for p in parts) == 90
    # The last part stops at the run's end.
    tail = section.probability(samples=90, sampling="lhs", seed=7, mode="surface",
                               sensitivity=False, first=80, count=30)
    assert list(tail.index) == list(range(80, 90))


def test_probability_settings_and_their_errors(tmp_path):
    section = keltora.read(WITH_SETTINGS)
    text = (SOURCE_DIR / "examples" / "yamagami_ueta.kel.json").read_text(encoding="utf-8")
    from_text = section.probability(text, samples=20, mode="surface", sensitivity=False)
    from_dict = section.probability(json.loads(text), samples=20, mode="surface",
                                    sensitivity=False)
    assert np.array_equal(from_text.f, from_dict.f)
    with pytest.raises(FileNotFoundError):
        section.probability(tmp_path / "missing.kel.json")
    broken = tmp_path / "broken.kel.json"
    broken.write_text('{"format": "keltora-section-settings", "version": 1, "probability": {',
                      encoding="utf-8")
    with pytest.raises(keltora.ReadError):
        section.probability(broken)
    with pytest.raises(keltora.ReadError):
        section.probability({"format": "keltora-section-settings", "version": 1})
    with pytest.raises(ValueError):
        section.probability(text, sampling="sobol")
    with pytest.raises(ValueError):
        section.probability(text, first=-1)
    with pytest.raises(ValueError):
        keltora.Section().probability()  # no file, no settings beside it
