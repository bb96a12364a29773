# The module's calculation against `keltora calc` on every example: the verdict, F and its
# surface, the grids, the work files byte for byte, and the arrays handed to NumPy.
import math
import pathlib

import numpy as np
import pytest

import keltora
from conftest import EXAMPLES, cli_calc, example_id, run_cli


def assert_matches_row(result, row):
    assert result.method == row["method"]
    assert result.verdict == row["verdict"]
    if row["F"] is None:
        assert result.f is None and result.circle is None and result.line is None
        return
    assert result.f == pytest.approx(row["F"], abs=1e-9)
    assert result.allowable == pytest.approx(row["allowable"], abs=5e-4)
    assert result.grid == row["grid"]
    assert result.grids_searched == row["grids_searched"]
    if row["surface"] == "circle":
        cx, cy, r = result.circle
        assert (round(cx, 3), round(cy, 3), round(r, 3)) == pytest.approx(
            (row["x"], row["y"], row["radius"]), abs=1e-9)
        assert result.line is None
    else:
        line = result.line
        assert result.circle is None
        assert (round(line["x"], 3), round(line["y"], 3), round(line["angle"], 3)) == \
            pytest.approx((row["x"], row["y"], row["angle"]), abs=1e-9)
        if row["end_x"] is None:
            assert line["end"] is None
        else:
            assert (round(line["end"][0], 3), round(line["end"][1], 3)) == pytest.approx(
                (row["end_x"], row["end_y"]), abs=1e-9)


@pytest.mark.parametrize("path", EXAMPLES, ids=example_id)
def test_every_example_as_keltora_calc(cli, tmp_path, path):
    row = cli_calc(path, tmp_path / "cli")
    section = keltora.read(path)
    result = section.calculate(workdir=tmp_path / "py")
    assert_matches_row(result, row)
    # The work files are those of the command line, byte for byte.
    cli_files = sorted(p.name for p in (tmp_path / "cli").iterdir() if p.name != ".keltora.lock")
    py_files = sorted(p.name for p in (tmp_path / "py").iterdir() if p.name != ".keltora.lock")
    assert cli_files == py_files and cli_files
    for name in cli_files:
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    # The same run without a work folder leaves no files and gives the same numbers.
    again = section.calculate(threads=1)
    assert_matches_row(again, row)
    assert again.workdir is None


@pytest.mark.parametrize("path", EXAMPLES, ids=example_id)
def test_tables_minima_and_slices(path):
    result = keltora.read(path).calculate()
    if not result.has_result:
        pytest.skip("no result to look at")
    tables = result.tables
    assert len(tables) == len(result.minima) == len(result.centre_minima) == result.grids_searched
    for table, minimum, centres in zip(tables, result.minima, result.centre_minima):
        # The table is the results' own memory, read-only, and holds the grid minimum.
        assert table.base is not None and not table.flags.writeable
        if len(table) == 0:
            continue
        best = int(np.argmin(table["f"]))
        assert table["f"][best] == minimum.f
        assert (table["cx"][best], table["cy"][best], table["rr"][best]) == (
            minimum.cx, minimum.cy, minimum.rr)
        if result.line is None:
            f = centres["f"]
            assert f.shape == (len(centres["y"]), len(centres["x"]))
            assert np.nanmin(f) == minimum.f
            assert np.all(np.diff(centres["x"]) > 0) and np.all(np.diff(centres["y"]) > 0)
            # The grid minimum's centre holds it on the lattice.
            i = int(np.argmin(np.abs(centres["x"] - minimum.cx)))
            j = int(np.argmin(np.abs(centres["y"] - minimum.cy)))
            assert math.isclose(centres["x"][i], minimum.cx, abs_tol=1e-4)
            assert math.isclose(centres["y"][j], minimum.cy, abs_tol=1e-4)
            assert f[j, i] == minimum.f and centres["r"][j, i] == minimum.rr
    assert result.seconds > 0
    critical = result.critical
    moments = result.moments
    assert moments["mr"] == critical.mr and moments["md"] == critical.md
    slices = result.slices
    if result.line is not None:
        assert slices is None
        return
    rows = slices["rows"]
    assert len(rows) > 0
    assert rows["resisting"].sum() == pytest.approx(slices["sumResisting"], rel=1e-9)
    assert rows["driving"].sum() == pytest.approx(slices["sumDriving"], rel=1e-9)
    assert np.all(rows["width"] > 0)


def test_method_override_matches_the_file_written_with_it(cli, tmp_path):
    section = keltora.read(pathlib.Path(EXAMPLES[0]).with_name("embankment.SDW"))
    for method in ("bishop", keltora.TSCHEBOTARIOFF):
        result = section.calculate(method=method)
        copy = section.copy()
        copy.conditions.method = result.method
        copy.write(tmp_path / f"m{result.method}.SDW")
        assert_matches_row(result, cli_calc(tmp_path / f"m{result.method}.SDW",
                                            tmp_path / f"w{result.method}"))
    assert section.conditions.method == 0  # the section itself is not changed
    with pytest.raises(ValueError):
        section.calculate(method="nonsense")
    with pytest.raises(ValueError):
        section.calculate(threads=0)


def masses_of(cli_output):
    return int(cli_output.splitlines()[0].split(": ")[1].split()[0])


@pytest.mark.parametrize("name", ["embankment.SDW", "embankment_bishop.SDW", "yamagami_ueta.SDW"])
def test_one_circle_as_keltora_circle(cli, name):
    path = EXAMPLES[0].with_name(name)
    section = keltora.read(path)
    result = section.calculate()
    cx, cy, r = result.circle
    masses = section.circle(cx, cy, r)
    out = run_cli("circle", path, "--centre", f"{cx!r},{cy!r}", "--radius", repr(r))
    assert out.returncode == 0, out.stderr
    assert len(masses) == masses_of(out.stdout)
    assert out.stdout.count("stored by the search") == sum(m["stored"] for m in masses)
    stored = [m["mass"].f for m in masses if m["stored"]]
    # The search stored this circle's mass, so its f is that of the grid minimum.
    assert min(stored) == pytest.approx(min(m.f for m in result.minima), abs=1e-9)
    with pytest.raises(ValueError):
        section.circle(cx, cy, 0.0)


def test_one_line_as_keltora_line(cli):
    path = EXAMPLES[0].with_name("wedge_line.SDW")
    section = keltora.read(path)
    result = section.calculate()
    line = result.line
    masses = section.line(line["x"], line["y"], angle=line["angle"])
    out = run_cli("line", path, "--start", f"{line['x']!r},{line['y']!r}", "--angle",
                  repr(line["angle"]))
    assert out.returncode == 0, out.stderr
    assert len(masses) == masses_of(out.stdout)
    assert any(m["stored"] for m in masses)
    end = section.line(line["x"], line["y"], end=(line["x"] - 10.0, line["y"] - 3.0))
    out = run_cli("line", path, "--start", f"{line['x']!r},{line['y']!r}", "--end",
                  f"{line['x'] - 10.0!r},{line['y'] - 3.0!r}")
    assert len(end) == masses_of(out.stdout)
    with pytest.raises(ValueError):
        section.line(0.0, 0.0)
    with pytest.raises(keltora.Error, match="straight slip"):
        section.circle(0.0, 10.0, 5.0)
