// The rules of the probabilistic settings dialog: the settings as the dialog's cells (texts),
// and the cells read back into settings with the first fault named by its place.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/section_settings.h"

namespace keltora {

// The variable table's columns.
enum VariableColumn {
    kVarName,
    kVarDistribution, // 0 normal, 1 lognormal, 2 uniform, 3 triangular
    kVarMean,
    kVarSd,
    kVarMin,
    kVarMode,
    kVarMax,
    kVarLower,
    kVarUpper,
    kVariableColumns
};

// The block table's columns: one per block parameter (a variable name or empty), then the
// correlation of C0 and φ.
inline constexpr int kBlockCorrelationColumn = kBlockParameters;
inline constexpr int kBlockColumns = kBlockParameters + 1;

// The section's loads: the seismic coefficient, q1 and q2 of the three surcharge strips, the
// three horizontal forces.
inline constexpr int kSectionLoadRows = 10;

struct ProbabilityCells {
    std::vector<std::array<std::string, kVariableColumns>> variables;
    std::vector<int> blockNumbers; // the blocks of the section, one row each
    std::vector<std::array<std::string, kBlockColumns>> blocks;
    std::array<std::string, kSectionLoadRows> loads{};
    std::string samples, seed, threshold;
    int sampling = 0; // 0 Monte Carlo, 1 Latin hypercube
    int mode = 0;     // 0 fresh search, 1 critical surface
};

// The row names of the section's loads ("設計震度 kh", "上載荷重1 q1", ...).
const std::array<const char*, kSectionLoadRows>& sectionLoadNames();
// The column names of the block table ("γt", "γ'", "K", "C0", "φ", ...).
const std::array<const char*, kBlockColumns>& blockColumnNames();

// The settings as cells. Every block of the section gets a row (blocks in the settings that
// the section does not have are kept as rows too, so that nothing is dropped silently).
ProbabilityCells probabilityCells(const SlopeModel& model, const ProbabilitySettings& settings);

// Where a fault is: the table (0 variables, 1 blocks, 2 loads, 3 run), its row and column.
struct CellFault {
    int table = 0, row = 0, column = 0;
    std::string text;
};

struct CellsRead {
    std::optional<ProbabilitySettings> settings; // set when every cell reads and checks
    std::optional<CellFault> fault;
};

// Reads the cells: numbers in full (blank optional bounds), the checks of the settings file
// (distributions, references, correlations) and those of the section (blocks exist,
// sand-pile values only for blocks with sand piles, a circular method for the critical
// surface mode). Empty variable rows are skipped; empty cells of a block mean "not random".
CellsRead readProbabilityCells(const SlopeModel& model, const ProbabilityCells& cells);

// True when the settings say the same as those stored (the dialog then stores nothing).
bool sameProbabilitySettings(const ProbabilitySettings& a, const ProbabilitySettings& b);

} // namespace keltora
