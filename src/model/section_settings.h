// The settings file of our own beside a section, NAME.kel.json: what the section file cannot
// hold (the probabilistic analysis now; later capabilities add top-level keys of their own).
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/message.h"

namespace keltora {

inline constexpr const char* kSectionSettingsFormat = "keltora-section-settings";
inline constexpr int kSectionSettingsVersion = 1;
inline constexpr const char* kSectionSettingsSuffix = ".kel.json";

enum class Distribution { Normal, Lognormal, Uniform, Triangular };

// One random variable. Normal and lognormal take mean and sd (of the variable itself, not of
// its logarithm); uniform takes min and max; triangular min, mode and max. lower and upper,
// when given, truncate any of them.
struct RandomVariable {
    std::string name;
    Distribution distribution = Distribution::Normal;
    double mean = 0.0, sd = 0.0;
    double min = 0.0, mode = 0.0, max = 0.0;
    std::optional<double> lower, upper;
};

// The soil values of a block that may be random, in the order of the block table.
enum class BlockParameter {
    UnitWeight,          // γt
    EffectiveUnitWeight, // γ'
    CohesionGradient,    // K
    BaseCohesion,        // C0
    FrictionAngle,       // φ
    PileReplacementRatio,
    StressShareRatio,
    PileUnitWeight,
    PileFrictionAngle,
};
inline constexpr int kBlockParameters = 9;

// The file's key of a block parameter ("unitWeight", "C0", "phi", ...).
const char* blockParameterKey(BlockParameter p);

// The random values of one block: parameter → variable name; c0PhiCorrelation is the
// correlation of the standard normals behind the C0 and φ variables.
struct BlockVariables {
    int block = 0; // block number
    std::map<BlockParameter, std::string> variables;
    double c0PhiCorrelation = 0.0;
};

// The random loads of the section: variable names, empty = deterministic.
struct SectionVariables {
    std::string seismicCoefficient;
    std::array<std::string, 3> surchargeQ1{}; // intensity 1 (荷重１) of strips 1..3
    std::array<std::string, 3> surchargeQ2{}; // intensity 2 (荷重２)
    std::array<std::string, 3> forceH{};      // horizontal forces 1..3
};

enum class Sampling { MonteCarlo, LatinHypercube };
enum class ProbabilityMode { FreshSearch, CriticalSurface };

struct ProbabilitySettings {
    bool present = false; // the file has a "probability" key
    long long samples = 1000;
    Sampling sampling = Sampling::MonteCarlo;
    unsigned long long seed = 1;
    ProbabilityMode mode = ProbabilityMode::FreshSearch;
    double threshold = 0.001; // P(F < Fa) above this is a failed check
    std::vector<RandomVariable> variables;
    std::vector<BlockVariables> blocks;
    SectionVariables section;
};

// A rectangle (a line when it has no height) a non-circular surface must pass through.
struct SurfaceWindow {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

// The search for non-circular slip surfaces: its method key, the vertices of the surface
// made from the critical circle, and the block search (windows, entry and exit x ranges on
// the ground, trials, seed).
struct NoncircularSettings {
    bool present = false; // the file has a "noncircular" key
    std::string method = "spencer";
    int vertices = 12;
    unsigned long long seed = 1;
    long long trials = 2000;
    std::vector<SurfaceWindow> windows;
    std::optional<std::array<double, 2>> entry, exit;
};

// The method keys a non-circular search takes.
bool isNoncircularMethodKey(const std::string& key);

struct SectionSettings {
    ProbabilitySettings probability;
    NoncircularSettings noncircular;
    // Top-level keys this version does not know, kept as their JSON text and written back
    // unchanged, so that an older program does not drop a newer program's settings.
    std::map<std::string, std::string> otherKeys;
};

// NAME.kel.json beside NAME.SDW (the section's extension replaced).
std::filesystem::path sectionSettingsPath(const std::filesystem::path& sectionPath);

struct SettingsReadResult {
    bool found = false;           // the file exists
    std::optional<Message> error; // refused: "FILE:LINE: reason"
    int line = 0;                 // the line of the error, 0 for the file as a whole
    SectionSettings settings;     // defaults when not found or refused
};

// Parses the bytes of a settings file (no file access); displayName names it in errors.
SettingsReadResult parseSectionSettings(const std::string& bytes, const std::string& displayName);
// Reads the file; a missing file is not an error (found = false, defaults).
SettingsReadResult readSectionSettings(const std::filesystem::path& path);

// The bytes of the file: UTF-8 JSON, LF, keys in a fixed order.
std::string formatSectionSettings(const SectionSettings& settings);
// Writes the file atomically; a message when it cannot be written (the old file is kept).
std::optional<Message> writeSectionSettings(const std::filesystem::path& path,
                                            const SectionSettings& settings);

const char* distributionKey(Distribution d);

} // namespace keltora
