// The probabilistic settings dialog's cells and how they read back: the file's own checks,
// run on the settings the cells make, and the section's.
#include "edit/probability_settings_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "analysis/probability.h"
#include "edit/dialog_fields.h"
#include "model/c_format.h"

namespace keltora {

namespace {

// The order of this array defines the distribution picker's index. probabilityCells writes a
// distribution's position here as the cell text, and readProbabilityCells maps 0 to 3 back through
// the same array, so reordering it changes what existing cells mean.
constexpr std::array<Distribution, 4> kDistributions = {
    Distribution::Normal, Distribution::Lognormal, Distribution::Uniform, Distribution::Triangular};

// %.10g keeps ten significant digits and drops trailing zeros, so 0.1 shows as "0.1" and 1e-12 as
// "1e-12".
std::string shown(double v) { return cformat("%.10g", v); }

// Maps a load row to its field. Row 0 is the seismic coefficient, rows 1 to 3 are
// surchargeQ1[0..2], rows 4 to 6 are surchargeQ2[0..2], and rows 7 to 9 are forceH[0..2]. For
// example, row 5 gives surchargeQ2[1]. Callers pass only rows 0 to kSectionLoadRows - 1.
std::string* loadCell(SectionVariables& s, int row)
{
    if (row == 0) return &s.seismicCoefficient;
    if (row <= 3) return &s.surchargeQ1[static_cast<std::size_t>(row - 1)];
    if (row <= 6) return &s.surchargeQ2[static_cast<std::size_t>(row - 4)];
    return &s.forceH[static_cast<std::size_t>(row - 7)];
}

bool blockExists(const SlopeModel& model, int b)
{
    // A block exists only within the first min(blockCount, kMaxBlocks) slots, and only when its
    // number is not negative.
    return b >= 0 && b < std::min(model.blockCount, kMaxBlocks) &&
           model.blocks[static_cast<std::size_t>(b)].number >= 0;
}

// The reason of a settings-file refusal without its "FILE:LINE: " prefix.
std::string reasonOf(const Message& m)
{
    // Only text that starts with "settings:" is cut, up to the first ": " after that prefix. For
    // example, "settings:12: x" becomes "x". The prefix matches the source name passed to
    // parseSectionSettings in readProbabilityCells.
    const std::string prefix = "settings:";
    std::string text = m.text;
    if (text.rfind(prefix, 0) == 0) {
        const auto colon = text.find(": ", prefix.size());
        if (colon != std::string::npos) text = text.substr(colon + 2);
    }
    return text;
}

} // namespace

const std::array<const char*, kSectionLoadRows>& sectionLoadNames()
{
    // The names sit in a function-local static, so the returned pointers stay valid for the whole
    // run. Their order must follow loadCell's row mapping.
    static const std::array<const char*, kSectionLoadRows> names = {
        "設計震度 kh",     "上載荷重1 荷重１", "上載荷重2 荷重１", "上載荷重3 荷重１",
        "上載荷重1 荷重２", "上載荷重2 荷重２", "上載荷重3 荷重２", "水平力1",
        "水平力2",         "水平力3"};
    return names;
}

const std::array<const char*, kBlockColumns>& blockColumnNames()
{
    // The order must follow the BlockParameter values, with the correlation column last, because
    // cells are indexed by static_cast<std::size_t>(param).
    static const std::array<const char*, kBlockColumns> names = {
        "γt", "γ'", "K", "C0", "φ", "砂杭 置換率", "砂杭 応力分担比", "砂杭 γ", "砂杭 φ",
        "C0-φ 相関"};
    return names;
}

ProbabilityCells probabilityCells(const SlopeModel& model, const ProbabilitySettings& settings)
{
    ProbabilityCells c;
    for (const RandomVariable& r : settings.variables) {
        std::array<std::string, kVariableColumns> row{};
        row[kVarName] = r.name;
        // The picker text is the distribution's index in kDistributions. A distribution missing
        // from the array would give "4", which the reader refuses.
        const auto d = std::find(kDistributions.begin(), kDistributions.end(), r.distribution);
        row[kVarDistribution] = std::to_string(d - kDistributions.begin());
        // Normal and lognormal rows fill mean and sd. Uniform rows fill min and max, and
        // triangular rows also fill mode. Unused columns stay blank.
        const bool moments =
            r.distribution == Distribution::Normal || r.distribution == Distribution::Lognormal;
        if (moments) {
            row[kVarMean] = shown(r.mean);
            row[kVarSd] = shown(r.sd);
        } else {
            row[kVarMin] = shown(r.min);
            row[kVarMax] = shown(r.max);
            if (r.distribution == Distribution::Triangular) row[kVarMode] = shown(r.mode);
        }
        // Optional bounds stay blank when they are unset.
        if (r.lower) row[kVarLower] = shown(*r.lower);
        if (r.upper) row[kVarUpper] = shown(*r.upper);
        c.variables.push_back(row);
    }
    // The std::set both sorts and removes duplicates. Rows come out in ascending block number, and
    // a block that is in both the section and the settings gets one row.
    std::set<int> numbers;
    for (int b = 0; b < std::min(model.blockCount, kMaxBlocks); ++b)
        if (blockExists(model, b)) numbers.insert(b);
    // Settings blocks that the section lacks are still added, so they appear as rows.
    for (const BlockVariables& b : settings.blocks)
        numbers.insert(b.block);
    for (int b : numbers) {
        std::array<std::string, kBlockColumns> row{};
        // If the settings list one block twice, the later entry overwrites the earlier one column
        // by column.
        for (const BlockVariables& v : settings.blocks)
            if (v.block == b) {
                for (const auto& [param, name] : v.variables)
                    row[static_cast<std::size_t>(param)] = name;
                // A zero correlation leaves the cell blank, and the reader takes blank as zero, so
                // the value round-trips.
                if (v.c0PhiCorrelation != 0.0)
                    row[kBlockCorrelationColumn] = shown(v.c0PhiCorrelation);
            }
        c.blockNumbers.push_back(b);
        c.blocks.push_back(row);
    }
    // The settings are copied because loadCell takes a non-const reference.
    SectionVariables s = settings.section;
    for (int i = 0; i < kSectionLoadRows; ++i)
        c.loads[static_cast<std::size_t>(i)] = *loadCell(s, i);
    c.samples = std::to_string(settings.samples);
    c.seed = std::to_string(settings.seed);
    c.threshold = shown(settings.threshold);
    // Any value other than LatinHypercube shows as 0. Likewise, any mode other than
    // CriticalSurface shows as 0.
    c.sampling = settings.sampling == Sampling::LatinHypercube ? 1 : 0;
    c.mode = settings.mode == ProbabilityMode::CriticalSurface ? 1 : 0;
    return c;
}

CellsRead readProbabilityCells(const SlopeModel& model, const ProbabilityCells& cells)
{
    CellsRead out;
    // Each check returns through this lambda at once, with settings left unset. Only the first
    // fault in reading order reaches the caller.
    auto fault = [&](int table, int row, int column, std::string text) {
        out.fault = CellFault{table, row, column, std::move(text)};
        return out;
    };
    ProbabilitySettings p;
    p.present = true;

    // These names are indexed by VariableColumn, so their order must follow the enum.
    static const char* const kColumnNames[kVariableColumns] = {
        "名前", "分布", "平均", "標準偏差", "最小", "最頻", "最大", "下限", "上限"};
    // rowOfName serves two purposes. It detects duplicate names, and later it places the file
    // checks' messages on a variable's row.
    std::map<std::string, int> rowOfName;
    for (std::size_t i = 0; i < cells.variables.size(); ++i) {
        const auto& row = cells.variables[i];
        const int r = static_cast<int>(i);
        // A row with neither a name nor a value is an empty row (its picker alone says nothing).
        if (!isFilled(row[kVarName]) &&
            std::none_of(row.begin() + kVarMean, row.end(),
                         [](const std::string& t) { return isFilled(t); }))
            continue;
        RandomVariable v;
        // Names are trimmed, so " a" and "a" count as the same name and are reported as a
        // duplicate.
        v.name = trimmedText(row[kVarName]);
        if (v.name.empty()) return fault(0, r, kVarName, "変数の名前がありません。");
        if (!rowOfName.emplace(v.name, r).second)
            return fault(0, r, kVarName, "変数 \"" + v.name + "\" が二度あります。");
        const std::optional<int> d = strictInt(row[kVarDistribution]);
        if (!d || *d < 0 || *d > 3) return fault(0, r, kVarDistribution, "分布を選んでください。");
        v.distribution = kDistributions[static_cast<std::size_t>(*d)];
        std::vector<int> needed;
        // Index 0 or 1 needs mean and sd, index 2 needs min and max, and index 3 needs min, mode
        // and max.
        if (*d <= 1)
            needed = {kVarMean, kVarSd};
        else if (*d == 2)
            needed = {kVarMin, kVarMax};
        else
            needed = {kVarMin, kVarMode, kVarMax};
        // Columns are checked from left to right, so when several required cells are blank, the
        // leftmost one is reported.
        for (int col = kVarMean; col <= kVarUpper; ++col) {
            const std::string& text = row[static_cast<std::size_t>(col)];
            const bool wanted = std::find(needed.begin(), needed.end(), col) != needed.end();
            const bool bound = col == kVarLower || col == kVarUpper;
            if (!isFilled(text)) {
                if (wanted)
                    return fault(0, r, col,
                                 "変数 \"" + v.name + "\" の" + kColumnNames[col] +
                                     "がありません。");
                continue;
            }
            // A filled cell that the distribution does not use, such as a mean on a uniform row,
            // is never parsed, so it cannot fault.
            if (!wanted && !bound) continue; // a value the distribution does not use
            const std::optional<double> x = strictReal(trimmedText(text));
            if (!x)
                return fault(0, r, col,
                             "変数 \"" + v.name + "\" の" + kColumnNames[col] + " \"" +
                                 trimmedText(text) + "\" は数値として読めません。");
            switch (col) {
            case kVarMean: v.mean = *x; break;
            case kVarSd: v.sd = *x; break;
            case kVarMin: v.min = *x; break;
            case kVarMode: v.mode = *x; break;
            case kVarMax: v.max = *x; break;
            case kVarLower: v.lower = *x; break;
            // Only kVarUpper reaches the default case.
            default: v.upper = *x; break;
            }
        }
        p.variables.push_back(std::move(v));
    }
    // Block and load cells may name only variables that the variable table read successfully.
    auto known = [&](const std::string& name) { return rowOfName.count(name) > 0; };

    // The loop stops at the shorter of blocks and blockNumbers.
    for (std::size_t i = 0; i < cells.blocks.size() && i < cells.blockNumbers.size(); ++i) {
        const auto& row = cells.blocks[i];
        const int r = static_cast<int>(i);
        BlockVariables b;
        b.block = cells.blockNumbers[i];
        for (int k = 0; k < kBlockParameters; ++k) {
            const std::string name = trimmedText(row[static_cast<std::size_t>(k)]);
            if (name.empty()) continue;
            if (!known(name))
                return fault(1, r, k, "変数 \"" + name + "\" は変数の表にありません。");
            b.variables[static_cast<BlockParameter>(k)] = name;
        }
        const std::string rho = trimmedText(row[kBlockCorrelationColumn]);
        if (!rho.empty()) {
            const std::optional<double> x = strictReal(rho);
            if (!x) return fault(1, r, kBlockCorrelationColumn, "相関係数 \"" + rho + "\" は数値として読めません。");
            b.c0PhiCorrelation = *x;
        }
        // A row with no names and zero correlation is dropped, so an untouched block adds nothing.
        // A typed "0" correlation is dropped as well.
        if (b.variables.empty() && b.c0PhiCorrelation == 0.0) continue;
        p.blocks.push_back(std::move(b));
    }
    for (int i = 0; i < kSectionLoadRows; ++i) {
        const std::string name = trimmedText(cells.loads[static_cast<std::size_t>(i)]);
        if (name.empty()) continue;
        // Load faults use table 2 at column 0. A blank load is not random.
        if (!known(name)) return fault(2, i, 0, "変数 \"" + name + "\" は変数の表にありません。");
        *loadCell(p.section, i) = name;
    }

    const std::optional<int> samples = strictInt(trimmedText(cells.samples));
    if (!samples || *samples < 1)
        return fault(3, 0, 0, "標本数は 1 以上の整数です。");
    p.samples = *samples;
    const std::string seedText = trimmedText(cells.seed);
    // The seed accepts only decimal digits, at most 19 of them, so std::stoull cannot overflow.
    // For example, "-1", "+5" and "1e3" are refused, while "0" and leading zeros pass.
    if (seedText.empty() || seedText.find_first_not_of("0123456789") != std::string::npos ||
        seedText.size() > 19)
        return fault(3, 1, 0, "乱数の種は 0 以上の整数です。");
    p.seed = std::stoull(seedText);
    const std::optional<double> threshold = strictReal(trimmedText(cells.threshold));
    // Any real number is accepted here. The settings checks below enforce its range, and their
    // unplaced refusals land on this cell.
    if (!threshold) return fault(3, 2, 0, "許容する破壊確率は 0 から 1 までの数値です。");
    p.threshold = *threshold;
    // Any value other than 1 selects Monte Carlo sampling and the fresh-search mode.
    p.sampling = cells.sampling == 1 ? Sampling::LatinHypercube : Sampling::MonteCarlo;
    p.mode = cells.mode == 1 ? ProbabilityMode::CriticalSurface : ProbabilityMode::FreshSearch;

    // The file's own checks, on exactly what would be written.
    SectionSettings whole;
    whole.probability = p;
    // The settings are formatted as they would be written and then parsed back. This runs the file
    // reader's own checks on exactly that text.
    const SettingsReadResult again = parseSectionSettings(formatSectionSettings(whole), "settings");
    if (again.error) {
        // Place the fault at the variable or block it names, else on the run options.
        const std::string reason = reasonOf(*again.error);
        // A reason is placed by searching it for each variable name in double quotes. The map
        // iterates in name order, so the first matching name wins.
        for (const auto& [name, row] : rowOfName)
            if (reason.find("\"" + name + "\"") != std::string::npos)
                return fault(0, row, kVarName, reason);
        // A reason that mentions correlation goes to the first block row whose correlation cell is
        // filled.
        if (reason.find("相関") != std::string::npos)
            for (std::size_t i = 0; i < cells.blocks.size(); ++i)
                if (isFilled(cells.blocks[i][kBlockCorrelationColumn]))
                    return fault(1, static_cast<int>(i), kBlockCorrelationColumn, reason);
        // Any other refusal goes to the run table's row 2, the threshold.
        return fault(3, 2, 0, reason);
    }
    // The section checks run on the reparsed settings against the model.
    if (auto refused = checkProbabilitySettings(model, again.settings.probability, p.mode)) {
        for (std::size_t i = 0; i < cells.blockNumbers.size(); ++i)
            if (refused->text.find(cformat("ブロック %d ", cells.blockNumbers[i])) !=
                std::string::npos)
                return fault(1, static_cast<int>(i), 0, refused->text);
        for (const auto& [name, row] : rowOfName)
            if (refused->text.find("変数 " + name + " ") != std::string::npos)
                return fault(0, row, kVarLower, refused->text);
        // With no variables, the fault goes to the variable table. Otherwise it goes to the run
        // table's row 0.
        return fault(p.variables.empty() ? 0 : 3, 0, 0, refused->text);
    }
    // The result is the reparsed settings rather than p, so the caller receives exactly what the
    // file would yield.
    out.settings = again.settings.probability;
    return out;
}

bool sameProbabilitySettings(const ProbabilitySettings& a, const ProbabilitySettings& b)
{
    SectionSettings x, y;
    x.probability = a;
    y.probability = b;
    // Two settings count as the same when they format to the same text, so any difference the
    // format does not write is ignored.
    return formatSectionSettings(x) == formatSectionSettings(y);
}

} // namespace keltora
