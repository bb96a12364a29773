// The probabilistic analysis against cases whose answer is known in closed form (F linear in
// one normal or lognormal variable), Latin hypercube against Monte Carlo, correlation and
// truncation, the same results on one and two threads, and a stop part-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "analysis/calculation.h"
#include "analysis/probability.h"
#include "analysis/random_sampling.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace kt = keltora::test;

namespace {

std::unique_ptr<SlopeModel> embankment()
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    EXPECT_EQ(readDataFile(*m, kt::examplesDir() / "embankment.SDW").status, 0);
    return m;
}

RandomVariable normal(const std::string& name, double mean, double sd)
{
    RandomVariable v;
    v.name = name;
    v.distribution = Distribution::Normal;
    v.mean = mean;
    v.sd = sd;
    return v;
}

// C0 of block 0 as the one variable (the embankment: C0 = 10 kN/m2, phi = 25 degrees).
ProbabilitySettings cohesionOnly(const RandomVariable& c)
{
    ProbabilitySettings s;
    s.present = true;
    s.variables = {c};
    BlockVariables b;
    b.block = 0;
    b.variables[BlockParameter::BaseCohesion] = c.name;
    s.blocks = {b};
    return s;
}

ProbabilityOptions surface(long long samples, Sampling sampling, int threads = 1)
{
    ProbabilityOptions o;
    o.samples = samples;
    o.sampling = sampling;
    o.seed = 7;
    o.mode = ProbabilityMode::CriticalSurface;
    o.threads = threads;
    return o;
}

// On the fixed critical circle the modified Fellenius factor is a + b*C0 exactly: the
// cohesion adds c*l to the resisting moment and nothing else. a and b from the sensitivity
// points (two of its evaluations).
struct Line {
    double a = 0, b = 0;
};
Line linearFit(const ProbabilityResult& r)
{
    const std::vector<SensitivityPoint>& p = r.sensitivity.at(0).points;
    const SensitivityPoint& lo = p.front();
    const SensitivityPoint& hi = p.back();
    Line l;
    l.b = (hi.f - lo.f) / (hi.value - lo.value);
    l.a = lo.f - l.b * lo.value;
    // The middle points lie on the same line (to the 10 decimals F is cut to).
    for (const SensitivityPoint& q : p)
        EXPECT_NEAR(q.f, l.a + l.b * q.value, 2e-9);
    return l;
}

TEST(ProbabilityAnalytic, FactorLinearInOneNormalVariable)
{
    auto model = embankment();
    const double mu = 10.0, sigma = 6.0;
    const ProbabilityResult r = runProbability(*model, cohesionOnly(normal("c", mu, sigma)),
                                               surface(2000, Sampling::LatinHypercube));
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.completed);
    const Line l = linearFit(r);
    ASSERT_GT(l.b, 0.0);
    // F ~ N(a + b mu, b sigma): beta = (a + b mu - 1) / (b sigma), P(F < 1) = Phi(-beta).
    const double meanF = l.a + l.b * mu, sdF = l.b * sigma;
    const double beta = (meanF - 1.0) / sdF;
    const double pf = normalCdf(-beta);
    const double pa = normalCdf((r.allowable - meanF) / sdF);
    EXPECT_NEAR(r.meanCritical.f, meanF, 1e-9);
    EXPECT_EQ(r.stats.withFactor, 2000);
    // One stratified variable: the mean and spread are exact to well below a thousandth,
    // the probability to a stratum (1/N).
    EXPECT_NEAR(r.stats.mean, meanF, 1e-4);
    EXPECT_NEAR(r.stats.sd, sdF, 2e-3 * sdF);
    EXPECT_NEAR(r.stats.betaNormal, beta, 3e-3 * beta);
    EXPECT_NEAR(r.stats.pBelowOne, pf, 1.0 / 2000 + 1e-12);
    EXPECT_NEAR(r.stats.pBelowAllowable, pa, 1.0 / 2000 + 1e-12);
    EXPECT_GT(pf, 0.01); // the case is one where the probability means something
    // The histogram counts every sample once; its bins below 1.0 hold P(F < 1).
    long long total = r.histogram.below + r.histogram.above, belowOne = r.histogram.below;
    for (std::size_t k = 0; k < r.histogram.counts.size(); ++k) {
        total += r.histogram.counts[k];
        if (k < 100) belowOne += r.histogram.counts[k];
    }
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(belowOne, r.stats.belowOne);
}

TEST(ProbabilityAnalytic, FactorLinearInOneLognormalVariable)
{
    auto model = embankment();
    RandomVariable c = normal("c", 10.0, 5.0);
    c.distribution = Distribution::Lognormal;
    const ProbabilityResult r =
        runProbability(*model, cohesionOnly(c), surface(4000, Sampling::LatinHypercube));
    ASSERT_EQ(r.status, 0);
    const Line l = linearFit(r);
    // C0 = exp(N(m, s^2)) with s^2 = ln(1 + cov^2), m = ln(mean) - s^2/2; F < 1 where
    // C0 < (1 - a)/b.
    const double s = std::sqrt(std::log(1.0 + 0.25));
    const double m = std::log(10.0) - s * s / 2.0;
    const double cStar = (1.0 - l.a) / l.b;
    const double pf = cStar > 0.0 ? normalCdf((std::log(cStar) - m) / s) : 0.0;
    EXPECT_NEAR(r.stats.mean, l.a + l.b * 10.0, 2e-3 * l.b * 5.0);
    EXPECT_NEAR(r.stats.sd, l.b * 5.0, 2e-2 * l.b * 5.0); // the lognormal tail is long
    EXPECT_NEAR(r.stats.pBelowOne, pf, 1.0 / 4000 + 1e-12);
    // The values are positive and skewed: the median below the mean.
    EXPECT_GT(r.stats.minF, l.a);
    EXPECT_LT(r.sensitivity[0].points[3].value, 10.0);
}

TEST(ProbabilityAnalytic, LatinHypercubeAndMonteCarloAgree)
{
    auto model = embankment();
    ProbabilitySettings s = cohesionOnly(normal("c", 10.0, 3.0));
    s.variables.push_back(normal("phi", 25.0, 2.0));
    s.variables.push_back(normal("gamma", 18.0, 1.0));
    s.blocks[0].variables[BlockParameter::FrictionAngle] = "phi";
    s.blocks[0].variables[BlockParameter::UnitWeight] = "gamma";
    const ProbabilityResult mc = runProbability(*model, s, surface(4000, Sampling::MonteCarlo));
    const ProbabilityResult lhs =
        runProbability(*model, s, surface(1000, Sampling::LatinHypercube));
    ASSERT_EQ(mc.status, 0);
    ASSERT_EQ(lhs.status, 0);
    const double se = mc.stats.sd / std::sqrt(4000.0);
    EXPECT_NEAR(lhs.stats.mean, mc.stats.mean, 4.0 * se);
    EXPECT_NEAR(lhs.stats.sd, mc.stats.sd, 0.08 * mc.stats.sd);
    // Latin hypercube's mean sits closer to the F of a large run than Monte Carlo's error.
    const ProbabilityResult big =
        runProbability(*model, s, surface(20000, Sampling::LatinHypercube));
    EXPECT_LT(std::fabs(lhs.stats.mean - big.stats.mean), se);
    // The convergence record ends at the sample count.
    ASSERT_FALSE(lhs.convergence.empty());
    EXPECT_EQ(lhs.convergence.back().samples, 1000);
    EXPECT_EQ(lhs.convergence.back().mean, lhs.stats.mean);
}

// Collects the samples as the observer receives them.
class Collector : public ProbabilityObserver {
  public:
    long long stopAfter = -1;
    std::vector<SampleRecord> samples;
    void sampleStored(const SampleRecord& s) override { samples.push_back(s); }
    bool abortRequested() override
    {
        return stopAfter >= 0 && static_cast<long long>(samples.size()) >= stopAfter;
    }
};

TEST(ProbabilitySampling, CorrelationTruncationAndDistributions)
{
    auto model = embankment();
    ProbabilitySettings s = cohesionOnly(normal("c", 10.0, 3.0));
    RandomVariable phi = normal("phi", 25.0, 2.0);
    phi.lower = 22.0;
    phi.upper = 27.0;
    s.variables.push_back(phi);
    RandomVariable gamma;
    gamma.name = "gamma";
    gamma.distribution = Distribution::Triangular;
    gamma.min = 16.0;
    gamma.mode = 18.0;
    gamma.max = 19.0;
    s.variables.push_back(gamma);
    s.blocks[0].variables[BlockParameter::FrictionAngle] = "phi";
    s.blocks[0].variables[BlockParameter::UnitWeight] = "gamma";
    s.blocks[0].c0PhiCorrelation = -0.7;
    Collector c;
    ProbabilityOptions o = surface(3000, Sampling::MonteCarlo);
    o.sensitivity = false;
    const ProbabilityResult r = runProbability(*model, s, o, &c);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(c.samples.size(), 3000u);
    double sc = 0, sp = 0, scc = 0, spp = 0, scp = 0, sg = 0;
    for (const SampleRecord& x : c.samples) {
        const double cv = x.values[0], pv = x.values[1], gv = x.values[2];
        EXPECT_GE(pv, 22.0);
        EXPECT_LE(pv, 27.0);
        EXPECT_GE(gv, 16.0);
        EXPECT_LE(gv, 19.0);
        sc += cv;
        sp += pv;
        scc += cv * cv;
        spp += pv * pv;
        scp += cv * pv;
        sg += gv;
    }
    const double n = 3000.0;
    const double cov = scp / n - sc / n * sp / n;
    const double rho = cov / std::sqrt((scc / n - sc * sc / n / n) * (spp / n - sp * sp / n / n));
    // Truncation weakens the correlation of the values a little; its sign and size remain.
    EXPECT_LT(rho, -0.55);
    EXPECT_GT(rho, -0.75);
    EXPECT_NEAR(sg / n, (16.0 + 18.0 + 19.0) / 3.0, 0.05);
    EXPECT_NEAR(sc / n, 10.0, 0.2);
    // The samples handed out are those the statistics count, in order.
    EXPECT_EQ(c.samples.front().index, 0);
    EXPECT_EQ(c.samples.back().index, 2999);
}

TEST(ProbabilitySampling, SameResultsOnOneAndTwoThreadsAndAStop)
{
    auto model = embankment();
    ProbabilitySettings s = cohesionOnly(normal("c", 10.0, 3.0));
    s.variables.push_back(normal("phi", 25.0, 2.0));
    s.blocks[0].variables[BlockParameter::FrictionAngle] = "phi";
    for (ProbabilityMode mode : {ProbabilityMode::CriticalSurface, ProbabilityMode::FreshSearch}) {
        ProbabilityOptions o =
            surface(mode == ProbabilityMode::FreshSearch ? 12 : 600, Sampling::LatinHypercube);
        o.mode = mode;
        Collector one, two;
        const ProbabilityResult r1 = runProbability(*model, s, o, &one);
        o.threads = 2;
        const ProbabilityResult r2 = runProbability(*model, s, o, &two);
        ASSERT_EQ(r1.status, 0);
        ASSERT_EQ(one.samples.size(), two.samples.size());
        for (std::size_t i = 0; i < one.samples.size(); ++i) {
            EXPECT_EQ(one.samples[i].values, two.samples[i].values);
            EXPECT_EQ(one.samples[i].f, two.samples[i].f);
            EXPECT_EQ(one.samples[i].surface.cx, two.samples[i].surface.cx);
        }
        EXPECT_EQ(r1.stats.mean, r2.stats.mean);
        EXPECT_EQ(r1.stats.sd, r2.stats.sd);
        EXPECT_EQ(r1.stats.belowAllowable, r2.stats.belowAllowable);
        EXPECT_EQ(r1.mechanisms.size(), r2.mechanisms.size());
        for (std::size_t k = 0; k < r1.sensitivity.size(); ++k)
            for (std::size_t q = 0; q < kSensitivityPoints; ++q)
                EXPECT_EQ(r1.sensitivity[k].points[q].f, r2.sensitivity[k].points[q].f);
        if (mode == ProbabilityMode::FreshSearch) {
            // Every sample's search found a surface; the mechanisms account for all of them.
            long long counted = r1.otherMechanisms;
            for (const Mechanism& m : r1.mechanisms)
                counted += m.count;
            EXPECT_EQ(counted, r1.stats.withFactor);
            EXPECT_GE(r1.mechanisms.size(), 1u);
        } else {
            EXPECT_TRUE(r1.mechanisms.empty());
        }
    }

    // Stopped after 100 samples on two threads: exactly the first 100, marked partial.
    Collector stopped;
    stopped.stopAfter = 100;
    ProbabilityOptions o = surface(600, Sampling::LatinHypercube, 2);
    o.sensitivity = false;
    const ProbabilityResult r = runProbability(*model, s, o, &stopped);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.stats.evaluated, 100);
    EXPECT_EQ(stopped.samples.size(), 100u);
    EXPECT_EQ(r.convergence.back().samples, 100);
}

TEST(ProbabilitySampling, RefusalsAndSamplesWithoutAFactor)
{
    auto model = embankment();
    ProbabilitySettings s = cohesionOnly(normal("c", 10.0, 3.0));
    s.blocks[0].block = 5;
    EXPECT_EQ(runProbability(*model, s, surface(10, Sampling::MonteCarlo)).status, -1);
    s.blocks[0].block = 0;
    s.blocks[0].variables[BlockParameter::PileFrictionAngle] = "c";
    EXPECT_TRUE(checkProbabilitySettings(*model, s, ProbabilityMode::FreshSearch));
    s.blocks[0].variables.erase(BlockParameter::PileFrictionAngle);
    EXPECT_FALSE(checkProbabilitySettings(*model, s, ProbabilityMode::FreshSearch));
    model->conditions.method = kMethodLineByAngle;
    EXPECT_TRUE(checkProbabilitySettings(*model, s, ProbabilityMode::CriticalSurface));
    model->conditions.method = kMethodFellenius;
    s.variables[0].lower = 40.0; // 10 sd above the mean
    EXPECT_TRUE(checkProbabilitySettings(*model, s, ProbabilityMode::FreshSearch));
    s.variables[0].lower.reset();

    // A maximum factor of safety below some samples' F: their circle keeps no mass, so they
    // have no factor; they are counted, and the statistics cover the rest.
    model->conditions.maxSafetyFactor = 1.4;
    ProbabilitySettings g = cohesionOnly(normal("c", 9.0, 3.0));
    ProbabilityOptions o = surface(200, Sampling::LatinHypercube);
    o.sensitivity = false;
    const ProbabilityResult r = runProbability(*model, g, o);
    ASSERT_EQ(r.status, 0) << (r.messages.empty() ? "" : r.messages.back().text);
    EXPECT_GT(r.stats.withoutFactor, 20);
    EXPECT_GT(r.stats.withFactor, 100);
    EXPECT_EQ(r.stats.withFactor + r.stats.withoutFactor, 200);
    EXPECT_LT(r.stats.maxF, 1.4);
    // The mean differs from the section's value: said so, once.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].text.find("c"), std::string::npos);
}

// The samples' searches write no file and find what the calculation with its files finds.
TEST(ProbabilitySampling, SearchesWithoutFilesFindTheSame)
{
    for (const char* name :
         {"embankment.SDW", "embankment_bishop.SDW", "wedge_line.SDW", "wedge_segments.SDW"}) {
        SCOPED_TRACE(name);
        auto model = std::make_unique<SlopeModel>();
        resetModel(*model);
        ASSERT_EQ(readDataFile(*model, kt::examplesDir() / name).status, 0);
        kt::TempDir with, without;
        CalcOptions o;
        o.threads = 2;
        o.now = std::tm{};
        o.workDir = with.path();
        const CalculationRun a = calculate(*model, o);
        o.workDir = without.path();
        o.writeFiles = false;
        const CalculationRun b = calculate(*model, o);
        ASSERT_TRUE(a.results->hasCritical);
        ASSERT_TRUE(b.results->hasCritical);
        EXPECT_EQ(a.results->critical.f, b.results->critical.f);
        EXPECT_EQ(a.results->critical.cx, b.results->critical.cx);
        EXPECT_EQ(a.results->critical.rr, b.results->critical.rr);
        EXPECT_EQ(a.results->tables[0].size(), b.results->tables[0].size());
        EXPECT_EQ(a.outcome.messages.size(), b.outcome.messages.size());
        EXPECT_TRUE(std::filesystem::exists(with / "answer1.dmp"));
        EXPECT_TRUE(std::filesystem::is_empty(without.path()));
    }
}

TEST(RandomSampling, NormalFunctionsAndStrata)
{
    EXPECT_NEAR(normalQuantile(0.975), 1.959963984540054, 1e-14);
    EXPECT_NEAR(normalQuantile(0.5), 0.0, 1e-15);
    EXPECT_NEAR(normalQuantile(1e-10), -6.361340902404056, 1e-12);
    for (double p : {1e-300, 1e-12, 0.001, 0.3, 0.7, 0.999, 1.0 - 1e-12})
        EXPECT_NEAR(normalCdf(normalQuantile(p)) / p, 1.0, 1e-12) << p;
    EXPECT_NEAR(normalCdf(-2.336), 0.00974, 1e-5);

    for (std::uint64_t n : {1ull, 2ull, 3ull, 1000ull, 4097ull}) {
        const StratumPermutation perm(n, 99);
        std::set<std::uint64_t> seen;
        for (std::uint64_t i = 0; i < n; ++i)
            seen.insert(perm(i));
        EXPECT_EQ(seen.size(), n);
        EXPECT_LT(*seen.rbegin(), n);
    }
    // Draws depend on their counters only, lie inside (0, 1) and differ by stream.
    EXPECT_EQ(uniformDraw(1, 5, 2), uniformDraw(1, 5, 2));
    EXPECT_NE(uniformDraw(1, 5, 2), uniformDraw(1, 5, 3));
    EXPECT_NE(uniformDraw(1, 5, 2), uniformDraw(2, 5, 2));
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const double u = uniformDraw(3, static_cast<std::uint64_t>(i), 0);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.01);

    RandomVariable t;
    t.distribution = Distribution::Triangular;
    t.min = 1;
    t.mode = 2;
    t.max = 4;
    const VariableDistribution d(t);
    for (double u : {0.01, 0.2, 1.0 / 3.0, 0.5, 0.9})
        EXPECT_NEAR(d.cdf(d.quantile(u)), u, 1e-12);
    EXPECT_DOUBLE_EQ(d.centre(), 7.0 / 3.0);
    t.upper = 2.0;
    const VariableDistribution cut(t);
    EXPECT_NEAR(cut.quantile(0.999999), 2.0, 1e-5);
    EXPECT_DOUBLE_EQ(cut.centre(), 2.0);
}

} // namespace
