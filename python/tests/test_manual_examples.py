# The worked examples of the manual's Python page, run as a user runs them (in a folder of
# their own, on the example section), and shown on the page exactly as they are.
import html
import os
import re
import subprocess
import sys

import pytest

import keltora
from conftest import EXAMPLES, SOURCE_DIR

MANUAL = SOURCE_DIR / "docs" / "manual"
SCRIPTS = ["seismic_study.py", "centre_contours.py", "edit_block.py", "methods_and_probability.py"]
EMBANKMENT = EXAMPLES[0].with_name("embankment.SDW")


def run_example(name, tmp_path):
    pytest.importorskip("matplotlib")
    # The module under test, wherever the working folder is.
    modules = os.path.dirname(os.path.dirname(os.path.abspath(keltora.__file__)))
    env = dict(os.environ, MPLBACKEND="Agg", MPLCONFIGDIR=str(tmp_path / "mpl"), PYTHONPATH=modules)
    done = subprocess.run([sys.executable, str(MANUAL / "python" / name), str(EMBANKMENT)],
                          cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return done.stdout


def is_png(path):
    return path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_seismic_study(tmp_path):
    out = run_example("seismic_study.py", tmp_path)
    factors = [float(f) for f in re.findall(r"F = ([0-9.]+)", out)]
    assert len(factors) == 6
    assert factors[0] == pytest.approx(keltora.read(EMBANKMENT).calculate().f, abs=1e-9)
    assert all(b < a for a, b in zip(factors, factors[1:]))  # a larger kh lowers F
    assert is_png(tmp_path / "seismic.png")


def test_centre_contours(tmp_path):
    out = run_example("centre_contours.py", tmp_path)
    result = keltora.read(EMBANKMENT).calculate()
    assert f"lowest F {result.minima[0].f:.3f}" in out
    assert is_png(tmp_path / "contours.png")


def test_edit_block(tmp_path):
    out = run_example("edit_block.py", tmp_path)
    written = keltora.read(tmp_path / "embankment_stronger.SDW")
    assert (written.blocks[0].baseCohesion, written.blocks[0].frictionAngle) == (15.0, 28.0)
    assert written.warnings == []
    assert f"F = {written.calculate().f:.3f} OK" in out


def test_methods_and_probability(tmp_path):
    out = run_example("methods_and_probability.py", tmp_path)
    section = keltora.read(EMBANKMENT)
    for row in section.compare()["methods"]:
        assert f"{row['name']}: {row['f']:.3f}" in out
    run = section.probability(samples=2000, mode="surface")
    assert f"mean F = {run.statistics['mean']:.3f}" in out
    assert is_png(tmp_path / "probability.png")


def test_the_page_shows_the_examples_as_they_run():
    page = (MANUAL / "python.html").read_text(encoding="utf-8")
    for name in SCRIPTS:
        code = (MANUAL / "python" / name).read_text(encoding="utf-8")
        assert html.escape(code, quote=False).strip() in page, name
        assert f'href="python/{name}"' in page
    assert 'href="python.html"' in (MANUAL / "index.html").read_text(encoding="utf-8")
