# Reading, editing and writing sections from Python: read warnings, lost data refused unless
# accepted, the program's messages as exceptions, the safe save, and Ctrl+C in a long run.
import _thread
import math
import pathlib
import threading
import time

import pytest

import keltora
from conftest import EXAMPLES, cli_calc

EMBANKMENT = EXAMPLES[0].with_name("embankment.SDW")


def truncated_copy(tmp_path, name="cut.SDW", keep=0.6):
    data = EMBANKMENT.read_bytes()
    lines = data.split(b"\r\n")
    path = tmp_path / name
    path.write_bytes(b"\r\n".join(lines[: int(len(lines) * keep)]) + b"\r\n")
    return path


def test_model_fields_read_and_written_back(tmp_path):
    section = keltora.read(EMBANKMENT)
    assert section.warnings == [] and not section.data_loss
    assert section.dataName == "embankment" and section.path == EMBANKMENT
    points, lines, blocks = section.points, section.lines, section.blocks
    assert points and lines and blocks
    for line in lines:
        if line.kind > 0:
            assert points[line.startPoint].number == line.startPoint
            assert points[line.endPoint].number == line.endPoint
    # Unchanged, the safe save writes the file it read byte for byte.
    assert section.write(tmp_path / "embankment.SDW") == []
    assert (tmp_path / "embankment.SDW").read_bytes() == EMBANKMENT.read_bytes()
    # Every kind of field goes back through the file: references into the model, whole
    # settings objects and whole array fields.
    blocks[0].baseCohesion = 12.5
    points[1].y += 0.25
    section.conditions.seismicCoefficient = 0.15
    section.conditions.surchargeQmax = [1.0, 2.0, 3.0]
    circle = section.felleniusCircle
    circle.radius = keltora.Range3(5.0, 40.0, 0.5)
    section.title = "編集した断面"
    section.write(tmp_path / "edited.SDW")
    again = keltora.read(tmp_path / "edited.SDW")
    assert again.blocks[0].baseCohesion == 12.5
    assert again.points[1].y == pytest.approx(points[1].y, abs=1e-9)
    assert again.conditions.seismicCoefficient == 0.15
    assert again.conditions.surchargeQmax == [1.0, 2.0, 3.0]
    assert (again.felleniusCircle.radius.min, again.felleniusCircle.radius.step) == (5.0, 0.5)
    assert again.title == "編集した断面" and again.dataName == "edited"
    # A reference outlives the section object it came from.
    block = keltora.read(EMBANKMENT).blocks[0]
    assert block.frictionAngle == blocks[0].frictionAngle


def test_write_refusals_keep_the_file(tmp_path):
    section = keltora.read(EMBANKMENT)
    with pytest.raises(keltora.WriteError):
        section.write(tmp_path)  # a folder
    with pytest.raises(keltora.WriteError):
        section.write(tmp_path / "missing" / "x.SDW")
    section.title = "改行\nのある題名"
    target = tmp_path / "kept.SDW"
    target.write_bytes(b"old")
    with pytest.raises(keltora.WriteError) as caught:
        section.write(target)
    assert str(caught.value)  # the program's own text
    assert target.read_bytes() == b"old"


def test_damaged_files(cli, tmp_path):
    with pytest.raises(FileNotFoundError):
        keltora.read(tmp_path / "none.SDW")
    old = tmp_path / "old.SDW"
    old.write_bytes(b"1999" + EMBANKMENT.read_bytes()[4:])
    with pytest.raises(keltora.ReadError) as caught:
        keltora.read(old)
    assert not isinstance(caught.value, keltora.DataLossError) and str(caught.value)

    cut = truncated_copy(tmp_path)
    with pytest.raises(keltora.DataLossError) as caught:
        keltora.read(cut)
    assert isinstance(caught.value, keltora.ReadError) and isinstance(caught.value, keltora.Error)
    warnings = caught.value.warnings
    assert warnings and any(w.data_loss for w in warnings)
    assert all(str(w) in str(caught.value) for w in warnings)

    section = keltora.read(cut, accept_warnings=True)
    assert section.data_loss
    assert [str(w) for w in section.warnings] == [str(w) for w in warnings]
    result = section.calculate()
    row = cli_calc(cut, tmp_path / "cli", "--accept-warnings")
    assert result.verdict == row["verdict"]
    if row["F"] is not None:
        assert result.f == pytest.approx(row["F"], abs=1e-9)
        # The verdict says that the run used the values as read.
        assert "データが失われた" in result.messages[-1].text


def test_refused_calculations_raise_with_the_programs_text():
    section = keltora.read(EMBANKMENT)
    section.points[1].x = math.nan
    with pytest.raises(keltora.CalculationError) as caught:
        section.calculate()
    assert caught.value.messages and str(caught.value) == "\n".join(
        m.text for m in caught.value.messages)
    section = keltora.read(EMBANKMENT)
    section.felleniusCircle.radius = keltora.Range3(5.0, 40.0, 0.0)
    with pytest.raises(keltora.CalculationError):
        section.calculate()


def test_work_folder_that_is_a_file(tmp_path):
    (tmp_path / "file").write_text("x")
    with pytest.raises(keltora.Error):
        keltora.read(EMBANKMENT).calculate(workdir=tmp_path / "file")


def test_ctrl_c_ends_a_long_search_and_other_threads_run_meanwhile():
    section = keltora.read(EMBANKMENT)
    # A search of a minute or so: a fine radius pitch on a fine grid.
    circle = section.felleniusCircle
    circle.radius = keltora.Range3(circle.radius.min, circle.radius.max, 0.01)
    circle.centreX = keltora.Range3(circle.centreX.min, circle.centreX.max, 0.1)
    circle.centreY = keltora.Range3(circle.centreY.min, circle.centreY.max, 0.1)
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.01)

    def interrupt():
        time.sleep(0.5)
        _thread.interrupt_main()

    threading.Thread(target=ticker, daemon=True).start()
    threading.Thread(target=interrupt, daemon=True).start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        section.calculate(threads=1)
    stop.set()
    assert time.monotonic() - started < 30
    # The calculation let go of the interpreter: the other thread kept ticking.
    assert len([t for t in ticks if t > started + 0.1]) > 5
