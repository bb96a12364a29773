// The probabilistic analysis: soil values and loads as random variables, sampled by Monte
// Carlo or Latin hypercube, each sample searched afresh or its deterministic critical surface
// evaluated again; streamed statistics of F, the mechanisms that governed and the
// sensitivity of F to each variable. Bit-identical on any number of threads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/slip_result.h"
#include "model/message.h"
#include "model/model.h"
#include "model/section_settings.h"

namespace keltora {

// What a sample is evaluated with: F is cut to this many decimals (the section's own, 3
// as a rule, would make the distribution of F a staircase of 0.001 steps).
inline constexpr int kProbabilityDecimals = 10;
// The cumulative probabilities at which each variable is set for the sensitivity plots;
// the first and last are the low and high ends of the tornado plot.
inline constexpr double kSensitivityLevels[] = {0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95};
inline constexpr int kSensitivityPoints = 7;
// Distinct critical surfaces counted one by one; any further ones are counted together.
inline constexpr std::size_t kMaxMechanisms = 1000;

struct ProbabilityOptions {
    long long samples = 1000;
    Sampling sampling = Sampling::MonteCarlo;
    unsigned long long seed = 1;
    ProbabilityMode mode = ProbabilityMode::FreshSearch;
    int threads = 0; // 0 = all cores
    bool sensitivity = true;
    // Evaluate only samples first .. first + count - 1 of the run of `samples` (count < 0: to
    // the end): a run split into parts on several machines draws exactly the samples, and
    // gives exactly the factors, of the whole run. Statistics cover the part evaluated.
    long long firstSample = 0;
    long long sampleCount = -1;
};

// The options as the settings file gives them.
ProbabilityOptions probabilityOptions(const ProbabilitySettings& settings);

// One evaluated sample, handed to the observer in sample order.
struct SampleRecord {
    long long index = 0;
    std::vector<double> values; // one per variable, in the settings' order
    bool hasFactor = false;
    double f = kNoSafetyFactor;
    SlipResult surface; // the critical surface (circle: centre and radius; line: start, angle)
};

enum class ProbabilityPhase { Means, Sensitivity, Samples };

// Told about progress and the samples (on the calling thread, in order) and asked once per
// evaluation whether to stop; a stop ends the run with what was computed so far.
class ProbabilityObserver {
  public:
    virtual ~ProbabilityObserver() = default;
    virtual void phaseStarted(ProbabilityPhase phase, long long items)
    {
        (void)phase;
        (void)items;
    }
    virtual void itemDone(long long done, long long total)
    {
        (void)done;
        (void)total;
    }
    virtual void sampleStored(const SampleRecord& sample) { (void)sample; }
    virtual bool abortRequested() { return false; }
};

// Streamed statistics of F over the samples that gave a factor.
struct FactorStatistics {
    long long evaluated = 0;     // samples evaluated (all of them unless stopped)
    long long withFactor = 0;    // of those, with a factor of safety
    long long withoutFactor = 0; // no mass found, or no factor: never dropped silently
    double mean = 0.0, sd = 0.0;
    double minF = 0.0, maxF = 0.0;
    long long belowOne = 0, belowAllowable = 0;
    double pBelowOne = 0.0, pBelowAllowable = 0.0; // shares of the samples with a factor
    double betaNormal = 0.0;                       // (mean - 1) / sd
    double betaLognormal = 0.0; // ln(mean / sqrt(1 + cov^2)) / sqrt(ln(1 + cov^2))
};

// A distinct critical surface found by the fresh searches and how often it governed.
struct Mechanism {
    SlipResult surface;
    long long count = 0;
    long long firstSample = 0;
    double minF = kNoSafetyFactor;
};

// The distribution of F in fixed bins (memory flat, the same on any number of threads): bin
// k counts from + k*width <= F < from + (k+1)*width; F beyond the bins is counted apart.
inline constexpr double kHistogramWidth = 0.01;
inline constexpr int kHistogramBins = 500; // F from 0 to 5
struct FactorHistogram {
    double from = 0.0;
    double width = kHistogramWidth;
    std::vector<long long> counts = std::vector<long long>(kHistogramBins, 0);
    long long below = 0, above = 0;

    void add(double f);
};

struct ConvergencePoint {
    long long samples = 0;
    double mean = 0.0;
    double pBelowAllowable = 0.0;
};

struct SensitivityPoint {
    double probability = 0.0; // the variable's cumulative probability
    double value = 0.0;
    bool hasFactor = false;
    double f = kNoSafetyFactor;
};

// One variable from its low to its high value, the others at their means.
struct SensitivityCurve {
    std::string variable;
    double centre = 0.0; // the value at its mean
    std::vector<SensitivityPoint> points;
};

struct ProbabilityResult {
    int status = 0;         // 0 ran (completed or stopped), -1 refused
    bool completed = false; // false: stopped; everything below covers what was computed
    MessageList messages;
    int method = 0;
    double allowable = 1.0;
    ProbabilityOptions options;
    std::vector<std::string> variables;
    std::vector<double> centres; // each variable at its mean
    bool meanHasFactor = false;
    SlipResult meanCritical; // the deterministic critical surface with the variables at means
    FactorStatistics stats;
    FactorHistogram histogram;         // of the samples with a factor of safety
    std::vector<Mechanism> mechanisms; // fresh search: most frequent first
    long long otherMechanisms = 0;     // samples whose surface was beyond kMaxMechanisms
    std::vector<ConvergencePoint> convergence;
    std::vector<SensitivityCurve> sensitivity;
};

// Checks the settings against the section: the blocks exist (sand-pile values only where the
// block has sand piles), the critical-surface mode has a circular method. Nothing when they
// can run.
std::optional<Message> checkProbabilitySettings(const SlopeModel& model,
                                                const ProbabilitySettings& settings,
                                                ProbabilityMode mode);

// Runs the analysis. The model is read only; no file is written.
ProbabilityResult runProbability(const SlopeModel& model, const ProbabilitySettings& settings,
                                 const ProbabilityOptions& options,
                                 ProbabilityObserver* observer = nullptr);

} // namespace keltora
