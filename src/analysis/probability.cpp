// The probabilistic analysis: variables bound to the model's fields, the sampling, the
// evaluation of a sample (a fresh search or the deterministic critical circle), the streamed
// statistics and the sensitivity curves, all on the ordered runner.
#include "analysis/probability.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>

#include "analysis/bishop.h"
#include "analysis/calculation.h"
#include "analysis/circle_slices.h"
#include "analysis/ordered_runner.h"
#include "analysis/random_sampling.h"
#include "analysis/results.h"
#include "analysis/slice_section.h"
#include "geometry/block_polygons.h"
#include "model/c_format.h"

namespace keltora {
namespace {

// Where a variable's value goes in the model.
struct Target {
    // For Block, index is the block and parameter names the field. For the other kinds, index is
    // the strip or force, and parameter is ignored.
    enum Kind { Block, Seismic, SurchargeQ1, SurchargeQ2, ForceH } kind = Block;
    int index = 0; // block number, strip or force (0-based)
    BlockParameter parameter = BlockParameter::UnitWeight;
};

// This returns a reference, so apply can write a sample's value straight into the model's field.
double& fieldOf(SlopeModel& model, const Target& t)
{
    CalcConditions& c = model.conditions;
    const auto i = static_cast<std::size_t>(t.index);
    switch (t.kind) {
    case Target::Seismic: return c.seismicCoefficient;
    case Target::SurchargeQ1: return c.surchargeQmin[i];
    case Target::SurchargeQ2: return c.surchargeQmax[i];
    case Target::ForceH: return c.forceH[i];
    // Block targets leave the first switch and pick their field by parameter below.
    case Target::Block: break;
    }
    SoilBlock& b = model.blocks[i];
    switch (t.parameter) {
    case BlockParameter::UnitWeight: return b.unitWeight;
    case BlockParameter::EffectiveUnitWeight: return b.effectiveUnitWeight;
    case BlockParameter::CohesionGradient: return b.cohesionGradient;
    case BlockParameter::BaseCohesion: return b.baseCohesion;
    case BlockParameter::FrictionAngle: return b.frictionAngle;
    case BlockParameter::PileReplacementRatio: return b.pileReplacementRatio;
    case BlockParameter::StressShareRatio: return b.stressShareRatio;
    case BlockParameter::PileUnitWeight: return b.pileUnitWeight;
    case BlockParameter::PileFrictionAngle: return b.pileFrictionAngle;
    }
    // This is reached only when the parameter matches none of the listed enumerators.
    return b.unitWeight;
}

// These four parameters are accepted as variables only on blocks with sand piles.
bool isPileParameter(BlockParameter p)
{
    return p == BlockParameter::PileReplacementRatio || p == BlockParameter::StressShareRatio ||
           p == BlockParameter::PileUnitWeight || p == BlockParameter::PileFrictionAngle;
}

// Only these circular methods allow the critical-surface mode.
bool circular(int method)
{
    return method == kMethodFellenius || method == kMethodTschebotarioff ||
           method == kMethodBishop || method == kMethodBishopModified;
}

// The variables with their distributions, targets and correlations.
struct Variables {
    std::vector<RandomVariable> list;
    std::vector<VariableDistribution> distributions;
    std::vector<std::vector<Target>> targets;
    std::vector<int> leader; // the variable this one is correlated with (as follower), or -1
    // This is the correlation with the leader, and it is used only where leader is not -1.
    std::vector<double> rho;

    // A variable named by several fields is bound to all of them. A name that matches no variable
    // binds nothing.
    explicit Variables(const ProbabilitySettings& s)
    {
        for (const RandomVariable& v : s.variables) {
            list.push_back(v);
            distributions.emplace_back(v);
        }
        targets.resize(list.size());
        leader.assign(list.size(), -1);
        rho.assign(list.size(), 0.0);
        auto bind = [&](const std::string& name, Target t) {
            if (const int j = indexOf(name); j >= 0)
                targets[static_cast<std::size_t>(j)].push_back(t);
        };
        for (const BlockVariables& b : s.blocks) {
            for (const auto& [param, name] : b.variables)
                bind(name, Target{Target::Block, b.block, param});
            // The c0–φ correlation is set only when both are variables. The base cohesion leads
            // and the friction angle follows.
            if (b.c0PhiCorrelation != 0.0) {
                const int c = indexOf(b.variables.at(BlockParameter::BaseCohesion));
                const int f = indexOf(b.variables.at(BlockParameter::FrictionAngle));
                // If friction already leads cohesion, the pair is not reversed. This keeps any
                // variable from being both leader and follower of the other.
                if (c >= 0 && f >= 0 && leader[static_cast<std::size_t>(c)] != f) {
                    leader[static_cast<std::size_t>(f)] = c;
                    rho[static_cast<std::size_t>(f)] = b.c0PhiCorrelation;
                }
            }
        }
        // The section's seismic coefficient, and the three surcharge strips and horizontal forces,
        // are bound by name like the block fields.
        bind(s.section.seismicCoefficient, Target{Target::Seismic, 0, {}});
        for (int i = 0; i < 3; ++i) {
            const auto k = static_cast<std::size_t>(i);
            bind(s.section.surchargeQ1[k], Target{Target::SurchargeQ1, i, {}});
            bind(s.section.surchargeQ2[k], Target{Target::SurchargeQ2, i, {}});
            bind(s.section.forceH[k], Target{Target::ForceH, i, {}});
        }
    }

    // This is a linear search that returns the first variable with the name. An empty name never
    // matches.
    int indexOf(const std::string& name) const
    {
        if (name.empty()) return -1;
        for (std::size_t j = 0; j < list.size(); ++j)
            if (list[j].name == name) return static_cast<int>(j);
        return -1;
    }
    std::size_t size() const { return list.size(); }

    // Variables with no target change nothing. Fields without a variable keep the value they had.
    void apply(const std::vector<double>& values, SlopeModel& model) const
    {
        for (std::size_t j = 0; j < size(); ++j)
            for (const Target& t : targets[j])
                fieldOf(model, t) = values[j];
    }
};

// Draws sample i: uniform numbers (Monte Carlo, or each in its Latin hypercube stratum),
// correlated pairs through their standard normals, then each variable's quantile.
class Sampler {
  public:
    // In Latin hypercube mode each variable gets its own stratum permutation, seeded from the seed
    // and the variable's position, so the columns are not stratified alike.
    Sampler(const Variables& vars, const ProbabilityOptions& o) : vars_(vars), o_(o)
    {
        if (o.sampling == Sampling::LatinHypercube)
            for (std::size_t j = 0; j < vars.size(); ++j)
                strata_.emplace_back(static_cast<std::uint64_t>(o.samples),
                                     o.seed * 0x2545f4914f6cdd1dULL + j + 1);
    }

    // Every value depends only on the seed, i and j. Sample i is therefore the same whichever
    // thread draws it and whether or not earlier samples were drawn.
    void draw(long long i, std::vector<double>& u, std::vector<double>& out) const
    {
        const std::size_t n = vars_.size();
        u.resize(n);
        out.resize(n);
        const auto index = static_cast<std::uint64_t>(i);
        for (std::size_t j = 0; j < n; ++j) {
            const double r = uniformDraw(o_.seed, index, j);
            if (strata_.empty())
                u[j] = r;
            else
                u[j] =
                    (static_cast<double>(strata_[j](index)) + r) / static_cast<double>(o_.samples);
        }
        // Leaders are never followers, so their u are final when the followers read them.
        for (std::size_t j = 0; j < n; ++j) {
            const int a = vars_.leader[j];
            if (a < 0) continue;
            const double rho = vars_.rho[j];
            // This mixes the leader's standard normal with the follower's own. For example, with ρ
            // = 0.5, leader u = 0.84 (z ≈ 1) and own u = 0.5 (z = 0), z = 0.5 and u ≈ 0.69.
            const double z = rho * normalQuantile(u[static_cast<std::size_t>(a)]) +
                             std::sqrt(1.0 - rho * rho) * normalQuantile(u[j]);
            u[j] = normalCdf(z);
        }
        for (std::size_t j = 0; j < n; ++j)
            out[j] = vars_.distributions[j].quantile(std::clamp(u[j], 1e-300, 1.0 - 0x1.0p-53));
    }

  private:
    const Variables& vars_;
    const ProbabilityOptions& o_;
    std::vector<StratumPermutation> strata_;
};

// What one thread keeps from evaluation to evaluation.
struct Scratch {
    // A thread copies the means once and then overwrites only the bound fields for each sample.
    std::unique_ptr<SlopeModel> model;
    std::unique_ptr<CalculationResults> results;
    std::vector<EvaluatedMass> masses;
    std::vector<double> u;
};

struct Evaluation {
    bool hasFactor = false;
    double f = kNoSafetyFactor;
    SlipResult surface;
};

// Evaluates the model with a sample's values: the method's whole search, or the
// deterministic critical circle alone.
class SampleEvaluator {
  public:
    // A fixed time is given so that the calculation sees the same time for every sample.
    SampleEvaluator(const SlopeModel& means, ProbabilityMode mode) : means_(means), mode_(mode)
    {
        now_.tm_year = 100;
        now_.tm_mday = 1;
    }

    // Variables never touch geometry, so the polygon table built once from the means serves every
    // sample.
    void setCritical(const SlipResult& critical)
    {
        critical_ = critical;
        polygons_ = std::make_unique<PolygonTable>(buildPolygonTable(means_));
    }

    // The whole search with the calculation's own guards; threads and an observer for the
    // run at means.
    CalcOutcome search(const SlopeModel& model, CalculationResults& results, int threads,
                       Evaluation& out, CalculationObserver* observer = nullptr) const
    {
        // Each search writes no files, so parallel samples do not share output.
        CalcOptions o;
        o.threads = threads;
        o.writeFiles = false;
        o.now = now_;
        const CalcOutcome outcome = calculate(model, results, o, observer);
        // A factor is taken only when the calculation's status is 0.
        take(outcome.status == 0, results, out);
        return outcome;
    }

    void evaluate(const std::vector<double>& values, const Variables& vars, Scratch& s,
                  Evaluation& out) const
    {
        if (!s.model) s.model = std::make_unique<SlopeModel>(means_);
        if (!s.results) s.results = std::make_unique<CalculationResults>();
        vars.apply(values, *s.model);
        if (mode_ == ProbabilityMode::FreshSearch) {
            // Samples run in parallel, so each fresh search runs on one thread.
            search(*s.model, *s.results, 1, out);
            return;
        }
        const SlopeModel& model = *s.model;
        const SlipResult& c = critical_;
        s.masses.clear();
        // The circle's grid number is turned into a valid 0-based grid index.
        const int grid = std::clamp(c.grid - 1, 0, kMaxGrids - 1);
        // The two Bishop methods use the Bishop evaluator. The other circular methods use the
        // Fellenius evaluator, on the same circle and slice breaks.
        if (model.conditions.method == kMethodBishop ||
            model.conditions.method == kMethodBishopModified) {
            const BishopEvaluator e(model, *polygons_);
            e.evaluateCircle(grid, c.cx, c.cy, c.rr, e.buildSliceBreaks(c.cx), s.masses);
        } else {
            const FelleniusEvaluator e(model, *polygons_);
            e.evaluateCircle(grid, c.cx, c.cy, c.rr, e.buildSliceBreaks(c.cx), s.masses);
        }
        // The circle's masses as one grid's table: the critical one (with the sheet pile's
        // moment) as the calculation would pick it.
        CalculationResults& r = *s.results;
        // Every table is cleared because only table 0 is refilled. A table left from an earlier
        // sample would otherwise take part in the collection.
        for (std::vector<SlipResult>& t : r.tables)
            t.clear();
        r.validFlag = kResultsNone;
        // The results are marked valid only when at least one mass passes massIsKept. With none,
        // take finds no factor.
        for (const EvaluatedMass& m : s.masses)
            if (massIsKept(m.record, model.conditions.maxSafetyFactor)) {
                r.tables[0].push_back(m.record);
                r.validFlag = kResultsValid;
            }
        collectResults(model, r, [](const SlopeModel& m, double cx, double cy, double rr) {
            return sheetPileMoment(m, cx, cy, rr);
        });
        take(true, r, out);
    }

  private:
    static void take(bool ran, const CalculationResults& r, Evaluation& out)
    {
        // A factor counts only when the run succeeded, a critical surface exists, and its f is
        // finite and below kNoSafetyFactor.
        out.hasFactor = ran && r.validFlag == kResultsValid && r.hasCritical &&
                        std::isfinite(r.critical.f) && r.critical.f < kNoSafetyFactor;
        out.f = out.hasFactor ? r.critical.f : kNoSafetyFactor;
        // The critical surface is kept even when it has no factor, as long as one exists.
        out.surface = r.hasCritical ? r.critical : SlipResult{};
    }

    const SlopeModel& means_;
    ProbabilityMode mode_;
    std::tm now_{};
    SlipResult critical_;
    std::unique_ptr<PolygonTable> polygons_;
};

// Mean, variance (Welford), extremes and counts, updated in sample order.
class StatisticsStream {
  public:
    explicit StatisticsStream(double allowable) : allowable_(allowable) {}

    void add(const Evaluation& e)
    {
        ++s_.evaluated;
        if (!e.hasFactor) {
            ++s_.withoutFactor;
            return;
        }
        const double f = e.f;
        ++s_.withFactor;
        // This is Welford's update. For f = 1.2 and then 1.4, the mean goes 1.2 → 1.3 and m2 goes
        // 0 → 0.2 × 0.1 = 0.02, so the sd is √0.02 ≈ 0.141.
        const double delta = f - mean_;
        mean_ += delta / static_cast<double>(s_.withFactor);
        m2_ += delta * (f - mean_);
        if (s_.withFactor == 1) {
            s_.minF = s_.maxF = f;
        } else {
            s_.minF = std::min(s_.minF, f);
            s_.maxF = std::max(s_.maxF, f);
        }
        // Both counts use strict comparison, so F = 1.0 is not below one.
        if (f < 1.0) ++s_.belowOne;
        if (f < allowable_) ++s_.belowAllowable;
    }

    FactorStatistics result() const
    {
        FactorStatistics out = s_;
        const auto n = static_cast<double>(s_.withFactor);
        out.mean = mean_;
        // This is the sample standard deviation with n − 1. It is 0 for a single factor.
        out.sd = s_.withFactor > 1 ? std::sqrt(m2_ / (n - 1.0)) : 0.0;
        if (s_.withFactor > 0) {
            out.pBelowOne = static_cast<double>(s_.belowOne) / n;
            out.pBelowAllowable = static_cast<double>(s_.belowAllowable) / n;
        }
        // For a mean of 1.5 and sd of 0.3: betaNormal = 0.5 / 0.3 ≈ 1.667. With cov = 0.2,
        // ln(1.5/√1.04) / √ln 1.04 ≈ 0.386 / 0.198 ≈ 1.949.
        if (out.sd > 0.0) {
            out.betaNormal = (out.mean - 1.0) / out.sd;
            if (out.mean > 0.0) {
                const double cov = out.sd / out.mean;
                const double v = std::log1p(cov * cov);
                out.betaLognormal = std::log(out.mean / std::sqrt(1.0 + cov * cov)) / std::sqrt(v);
            }
        }
        return out;
    }

  private:
    double allowable_;
    FactorStatistics s_;
    double mean_ = 0.0, m2_ = 0.0;
};

// Counts the distinct critical surfaces (to 0.001 m and degrees).
class MechanismCounter {
  public:
    void add(long long sample, const Evaluation& e)
    {
        if (!e.hasFactor) return;
        const SlipResult& s = e.surface;
        // Each value is rounded to thousandths, so 1.2344 and 1.2341 both become 1234 and fall in
        // one mechanism.
        auto key = [](double v) { return std::llround(v * 1000.0); };
        const std::array<long long, 5> k{key(s.cx), key(s.cy), key(s.rr), key(s.dx), key(s.dy)};
        auto it = index_.find(k);
        if (it == index_.end()) {
            // Once the list is full, new surfaces are counted only in other_. Mechanisms already
            // listed go on counting.
            if (list_.size() >= kMaxMechanisms) {
                ++other_;
                return;
            }
            it = index_.emplace(k, list_.size()).first;
            Mechanism m;
            m.surface = s;
            m.firstSample = sample;
            list_.push_back(m);
        }
        Mechanism& m = list_[it->second];
        ++m.count;
        m.minF = std::min(m.minF, e.f);
    }

    std::vector<Mechanism> sorted() const
    {
        std::vector<Mechanism> out = list_;
        // Sorting is by descending count. The stable sort keeps first-seen order for ties, because
        // list_ is in order of first appearance.
        std::stable_sort(out.begin(), out.end(),
                         [](const Mechanism& a, const Mechanism& b) { return a.count > b.count; });
        return out;
    }
    long long other() const { return other_; }

  private:
    std::map<std::array<long long, 5>, std::size_t> index_;
    std::vector<Mechanism> list_;
    long long other_ = 0;
};

// Lets a stop reach the search at the means (which may take a while on a large section).
class StopOnly : public CalculationObserver {
  public:
    explicit StopOnly(ProbabilityObserver* o) : o_(o) {}
    // Only abortRequested is overridden, so the run at the means can be stopped through the
    // probability observer.
    bool abortRequested() override { return o_ && o_->abortRequested(); }

  private:
    ProbabilityObserver* o_;
};

bool checkpoint(long long n)
{
    // 10, 20, 50, 100, 200, 500, ...
    for (long long p = 10; p > 0 && p <= n; p *= 10)
        if (n == p || n == 2 * p || n == 5 * p) return true;
    return false;
}

struct SampleWork {
    std::vector<double> values;
    Evaluation evaluation;
};

} // namespace

void FactorHistogram::add(double f)
{
    // For from = 0.5 and width 0.1, f = 1.23 gives floor(7.3) = 7. Factors below from go to below,
    // and those past the last bin go to above.
    const double k = std::floor((f - from) / width);
    if (k < 0.0)
        ++below;
    else if (k >= static_cast<double>(counts.size()))
        ++above;
    else
        ++counts[static_cast<std::size_t>(k)];
}

ProbabilityOptions probabilityOptions(const ProbabilitySettings& settings)
{
    // Only these four fields come from the settings. The rest keep the defaults of
    // ProbabilityOptions.
    ProbabilityOptions o;
    o.samples = settings.samples;
    o.sampling = settings.sampling;
    o.seed = settings.seed;
    o.mode = settings.mode;
    return o;
}

std::optional<Message> checkProbabilitySettings(const SlopeModel& model,
                                                const ProbabilitySettings& settings,
                                                ProbabilityMode mode)
{
    if (settings.variables.empty())
        return Message{"確率変数が一つもありません（設定ファイルの probability.variables）。",
                       "error"};
    // Bounds far out in a tail leave no probability to sample from.
    for (const RandomVariable& v : settings.variables)
        if (!(VariableDistribution(v).keptProbability() > 1e-12))
            return Message{"変数 " + v.name +
                               " の打ち切り範囲には値がほとんどありません（分布の裾の外です）。",
                           "error"};
    for (const BlockVariables& b : settings.blocks) {
        // A block must lie inside both the model's count and kMaxBlocks and have a non-negative
        // number.
        const bool exists = b.block >= 0 && b.block < std::min(model.blockCount, kMaxBlocks) &&
                            model.blocks[static_cast<std::size_t>(b.block)].number >= 0;
        if (!exists)
            return Message{cformat("設定ファイルのブロック %d は断面にありません。", b.block),
                           "error"};
        const SoilBlock& block = model.blocks[static_cast<std::size_t>(b.block)];
        for (const auto& [param, name] : b.variables)
            if (isPileParameter(param) && block.hasSandPiles != 1)
                return Message{cformat("ブロック %d には砂杭がないので %s は確率変数にできません。",
                                       b.block, blockParameterKey(param)),
                               "error"};
    }
    // The checks run in order, and the first failure is the message returned.
    if (mode == ProbabilityMode::CriticalSurface && !circular(model.conditions.method))
        return Message{"臨界すべり面を評価し直す方法 (critical-surface) は円弧すべりの方法"
                       "（修正フェレニウス法、チェボタリオフ法、ビショップ法）だけで使えます。"
                       "直線すべりは fresh-search で計算してください。",
                       "error"};
    return std::nullopt;
}

ProbabilityResult runProbability(const SlopeModel& model, const ProbabilitySettings& settings,
                                 const ProbabilityOptions& options, ProbabilityObserver* observer)
{
    ProbabilityResult result;
    result.options = options;
    result.method = model.conditions.method;
    result.allowable = model.conditions.allowableSafetyFactor;
    if (auto refused = checkProbabilitySettings(model, settings, options.mode)) {
        result.status = -1;
        result.messages.push_back(*refused);
        return result;
    }
    const Variables vars(settings);
    for (std::size_t j = 0; j < vars.size(); ++j) {
        result.variables.push_back(vars.list[j].name);
        result.centres.push_back(vars.distributions[j].centre());
    }

    // The section with every variable at its mean, cut to the decimals of the samples.
    auto means = std::make_unique<SlopeModel>(model);
    means->draw.decimals[kDecSafetyFactor] = kProbabilityDecimals;
    for (std::size_t j = 0; j < vars.size(); ++j)
        for (const Target& t : vars.targets[j]) {
            const double stated = fieldOf(*means, t);
            // The mismatch is reported at most once per variable. The means are still applied
            // below.
            if (std::fabs(stated - result.centres[j]) >= kTolChanged) {
                result.messages.push_back(
                    {cformat("変数 %s の平均 %.6g は断面の値 %.6g と異なります。平均で計算します。",
                             vars.list[j].name.c_str(), result.centres[j], stated),
                     "メッセージ"});
                break; // once per variable
            }
        }
    vars.apply(result.centres, *means);

    const int threads = workerThreads(options.threads);
    SampleEvaluator evaluator(*means, options.mode);
    auto stop = [&] { return observer && observer->abortRequested(); };

    // The deterministic search at the means: its critical surface, its refusals.
    if (observer) observer->phaseStarted(ProbabilityPhase::Means, 1);
    {
        auto results = std::make_unique<CalculationResults>();
        Evaluation e;
        StopOnly stopOnly(observer);
        // The run at the means uses every thread. Through StopOnly it can be aborted before any
        // sample starts.
        const CalcOutcome outcome = evaluator.search(*means, *results, threads, e, &stopOnly);
        if (results->validFlag == kResultsAborted) {
            result.messages.push_back({"中断しました。平均値での計算の途中です。", "メッセージ"});
            return result;
        }
        if (outcome.status != 0) {
            result.status = -1;
            for (const Message& m : outcome.messages)
                result.messages.push_back(m);
            return result;
        }
        for (std::size_t k = 0; k + 1 < outcome.messages.size(); ++k)
            result.messages.push_back(outcome.messages[k]);
        result.meanHasFactor = e.hasFactor;
        result.meanCritical = e.surface;
        if (observer) observer->itemDone(1, 1);
    }
    // Critical-surface mode needs the critical circle of the means, so the mode is refused when
    // that run found no factor.
    if (options.mode == ProbabilityMode::CriticalSurface) {
        if (!result.meanHasFactor) {
            result.status = -1;
            result.messages.push_back({"平均値での計算で臨界すべり面が得られなかったため、"
                                       "臨界すべり面の評価し直しはできません。",
                                       "error"});
            return result;
        }
        evaluator.setCritical(result.meanCritical);
    }
    LentWorkers workers(threads - 1);

    // Sensitivity: each variable at the levels of kSensitivityLevels, the others at means.
    if (options.sensitivity) {
        // Each variable gets kSensitivityPoints evaluations. With 5 points, i = 12 means variable
        // 2 at level 2.
        const auto n = static_cast<long long>(vars.size()) * kSensitivityPoints;
        result.sensitivity.resize(vars.size());
        for (std::size_t j = 0; j < vars.size(); ++j) {
            result.sensitivity[j].variable = vars.list[j].name;
            result.sensitivity[j].centre = result.centres[j];
        }
        if (observer) observer->phaseStarted(ProbabilityPhase::Sensitivity, n);
        auto eval = [&](long long i, SampleWork& work, Scratch& scratch) {
            const auto j = static_cast<std::size_t>(i / kSensitivityPoints);
            const double level = kSensitivityLevels[i % kSensitivityPoints];
            // Every other variable stays at its centre, and only variable j moves to its quantile
            // at the level.
            work.values = result.centres;
            work.values[j] = vars.distributions[j].quantile(level);
            evaluator.evaluate(work.values, vars, scratch, work.evaluation);
        };
        auto store = [&](long long i, SampleWork& work) {
            const auto j = static_cast<std::size_t>(i / kSensitivityPoints);
            SensitivityPoint p;
            p.probability = kSensitivityLevels[i % kSensitivityPoints];
            p.value = work.values[j];
            p.hasFactor = work.evaluation.hasFactor;
            p.f = work.evaluation.f;
            // Stores append to the variable's curve, so its points follow the level order as the
            // indices are stored.
            result.sensitivity[j].points.push_back(p);
            if (observer) observer->itemDone(i + 1, n);
        };
        // An abort here returns before any sample is drawn, keeping the partial sensitivity
        // curves.
        if (!runInOrder<SampleWork, Scratch>(n, workers.pool(), eval, store,
                                             [&](long long) { return stop(); })) {
            result.messages.push_back({"中断しました。感度の途中までの結果です。", "メッセージ"});
            return result;
        }
    }

    // The samples, streamed: statistics, mechanisms and convergence in sample order.
    const long long first = std::clamp<long long>(options.firstSample, 0, options.samples);
    // A negative count means every sample from first on. For 1000 samples, first = 200 and count
    // 500 evaluates samples 200 to 699.
    const long long count = options.sampleCount < 0
                                ? options.samples - first
                                : std::min(options.sampleCount, options.samples - first);
    const Sampler sampler(vars, options);
    StatisticsStream stats(result.allowable);
    MechanismCounter mechanisms;
    SampleRecord record;
    if (observer) observer->phaseStarted(ProbabilityPhase::Samples, count);
    auto eval = [&](long long k, SampleWork& work, Scratch& scratch) {
        // Drawing by the global sample number first + k gives a slice of the run the same values
        // as the full run would.
        sampler.draw(first + k, scratch.u, work.values);
        evaluator.evaluate(work.values, vars, scratch, work.evaluation);
    };
    auto store = [&](long long k, SampleWork& work) {
        const long long i = first + k;
        const Evaluation& e = work.evaluation;
        stats.add(e);
        if (e.hasFactor) result.histogram.add(e.f);
        // Mechanisms are counted only in fresh-search mode, since the critical-surface mode
        // evaluates one fixed circle.
        if (options.mode == ProbabilityMode::FreshSearch) mechanisms.add(i, e);
        const long long done = k + 1;
        // A convergence point is added at each checkpoint and at the last sample.
        if (checkpoint(done) || done == count) {
            const FactorStatistics now = stats.result();
            result.convergence.push_back({done, now.mean, now.pBelowAllowable});
        }
        if (observer) {
            record.index = i;
            // The swap passes the values to the record without copying. work.values is not read
            // again after its store.
            record.values.swap(work.values);
            record.hasFactor = e.hasFactor;
            record.f = e.f;
            record.surface = e.surface;
            observer->sampleStored(record);
            observer->itemDone(done, count);
        }
    };
    const bool completed = runInOrder<SampleWork, Scratch>(count, workers.pool(), eval, store,
                                                           [&](long long) { return stop(); });
    result.stats = stats.result();
    result.mechanisms = mechanisms.sorted();
    result.otherMechanisms = mechanisms.other();
    result.completed = completed;
    if (!completed) {
        const long long done = result.stats.evaluated;
        // After an abort, a final convergence point at the evaluated count is added unless the
        // last one already has it.
        if (result.convergence.empty() || result.convergence.back().samples != done)
            result.convergence.push_back({done, result.stats.mean, result.stats.pBelowAllowable});
        result.messages.push_back(
            {cformat("中断しました。%lld 個の標本までの途中結果です。", done), "メッセージ"});
    }
    return result;
}

} // namespace keltora
