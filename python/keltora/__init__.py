"""KELTORA from Python: read, edit and write slope sections and calculate them.

    import keltora
    section = keltora.read("embankment.SDW")
    result = section.calculate()
    print(result.verdict, result.f, result.circle)

The compiled core lives in keltora._core; errors the program reports in its own words are
keltora.Error (ReadError, DataLossError, WriteError, CalculationError).
"""
from ._core import (  # noqa: F401
    CalcConditions,
    CalculationError,
    CircleSearchSettings,
    DataLossError,
    Error,
    FileWarning,
    GridMinimum,
    LineSlipSettings,
    Message,
    Point2,
    Range3,
    ReadError,
    Result,
    Section,
    SheetPileSettings,
    SlipResult,
    SoilBlock,
    TerrainLine,
    TerrainPoint,
    WriteError,
    method_name,
    read,
)

# The method codes of CalcConditions.method.
FELLENIUS = 0
TSCHEBOTARIOFF = 1
BISHOP = 2
LINE_BY_ANGLE = 3
BISHOP_MODIFIED = 4
LINE_BY_SEGMENTS = 5

__all__ = [name for name in dir() if not name.startswith("_")]
