// The random numbers of the probabilistic analysis: counter-based uniform draws (a sample's
// numbers depend on the seed and the sample's index only, never on the thread that draws
// them), Latin hypercube strata without a stored permutation, the normal distribution's
// functions and the four distributions with truncation.
#pragma once

#include <cstdint>

#include "model/section_settings.h"

namespace keltora {

// A uniform number in (0, 1) for (seed, sample, stream): the same on every run and thread.
double uniformDraw(std::uint64_t seed, std::uint64_t sample, std::uint64_t stream);

// A permutation of 0 .. n-1 computed item by item (a keyed Feistel network on the next
// power of four, walked until it lands below n): Latin hypercube strata for any number of
// samples in constant memory.
class StratumPermutation {
  public:
    StratumPermutation(std::uint64_t n, std::uint64_t key);
    std::uint64_t operator()(std::uint64_t i) const;

  private:
    std::uint64_t round(std::uint64_t half, int r) const;

    std::uint64_t n_;
    std::uint64_t key_;
    int halfBits_;
    std::uint64_t halfMask_;
};

// The standard normal distribution: Φ(z) and its inverse (relative error near 1e-15).
double normalCdf(double z);
double normalQuantile(double p);

// A random variable's quantile and distribution functions, with its truncation.
class VariableDistribution {
  public:
    explicit VariableDistribution(const RandomVariable& variable);

    // The value below which a share u (0 < u < 1) of the (truncated) distribution lies.
    double quantile(double u) const;
    // The value with the others' "at their means": the distribution's mean (of the untruncated
    // distribution) moved into the truncation bounds.
    double centre() const;
    // The probability of the untruncated distribution below x.
    double cdf(double x) const;
    // The probability the truncation bounds leave (1 without them).
    double keptProbability() const { return pHigh_ - pLow_; }

  private:
    double rawQuantile(double u) const;

    RandomVariable v_;
    double logMu_ = 0.0, logSigma_ = 0.0; // lognormal: of ln X
    double pLow_ = 0.0, pHigh_ = 1.0;     // the truncation bounds' probabilities
};

} // namespace keltora
