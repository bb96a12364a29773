"""KELTORA from Python: read, edit and write slope sections and calculate them.

    import keltora
    section = keltora.read("embankment.SDW")
    result = section.calculate()
    print(result.verdict, result.f, result.circle)
    table = section.compare()             # every method on the critical circle
    spencer = section.calculate(method="spencer")   # the search by a comparison method
    prob = section.probability()          # by the settings in embankment.kel.json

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
    Probability,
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

# The comparison methods, by the names calculate(method=...) takes.
COMPARISON_METHODS = ("spencer", "mp-constant", "mp-halfsine", "janbu", "janbu-corrected",
                      "bishop-textbook")

__all__ = [name for name in dir() if not name.startswith("_")]
