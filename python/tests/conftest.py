# Shared fixtures of the Python module's tests: the command-line program the results are
# checked against, the example sections and running `keltora calc` with a JSON summary.
import json
import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("KELTORA_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
CLI = os.environ.get("KELTORA_CLI", str(SOURCE_DIR / "build" / "keltora"))
EXAMPLES = sorted((SOURCE_DIR / "examples").glob("*.SDW")) + sorted(
    (SOURCE_DIR / "examples" / "verification").glob("*.SDW"))


def example_id(path):
    return str(path.relative_to(SOURCE_DIR / "examples"))


def run_cli(*args, cwd=None):
    """Runs the command-line program; returns the completed process (never raises)."""
    return subprocess.run([CLI, *map(str, args)], capture_output=True, text=True, cwd=cwd)


def cli_calc(section, workdir, *extra):
    """`keltora calc` of one file with its work files in workdir: its summary row."""
    workdir = pathlib.Path(workdir)
    workdir.mkdir(parents=True, exist_ok=True)
    summary = workdir.parent / (workdir.name + "-summary.json")
    run_cli("calc", section, "--quiet", "--workdir", workdir, "--summary", summary, *extra)
    rows = json.loads(summary.read_text(encoding="utf-8"))["files"]
    assert len(rows) == 1
    return rows[0]


@pytest.fixture(scope="session")
def cli():
    if not os.access(CLI, os.X_OK):
        pytest.skip(f"the command-line program {CLI} is not built")
    return CLI
