// Counter-based draws, Latin hypercube strata and the distributions of the probabilistic
// analysis.
#include "analysis/random_sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace keltora {
namespace {

// The finaliser of splitmix64: a bijection of 64-bit words that mixes every input bit into
// every output bit.
std::uint64_t mix(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kSqrt2Pi = 2.50662827463100050242;

} // namespace

double uniformDraw(std::uint64_t seed, std::uint64_t sample, std::uint64_t stream)
{
    const std::uint64_t x = mix(mix(mix(seed) ^ sample) ^ (stream * 0xd1b54a32d192ed03ULL));
    // 53 random bits, centred in their cell: never 0 or 1.
    return (static_cast<double>(x >> 11) + 0.5) * 0x1.0p-53;
}

StratumPermutation::StratumPermutation(std::uint64_t n, std::uint64_t key)
    : n_(std::max<std::uint64_t>(n, 1)), key_(mix(key))
{
    int bits = 0;
    while (bits < 62 && (std::uint64_t{1} << bits) < n_)
        ++bits;
    halfBits_ = std::max(1, (bits + 1) / 2);
    halfMask_ = (std::uint64_t{1} << halfBits_) - 1;
}

std::uint64_t StratumPermutation::round(std::uint64_t half, int r) const
{
    return mix(key_ ^ (half * 0x9e3779b97f4a7c15ULL) ^ static_cast<std::uint64_t>(r)) & halfMask_;
}

std::uint64_t StratumPermutation::operator()(std::uint64_t i) const
{
    // The network permutes 0 .. 4^halfBits - 1, at most four times n: walking the cycle
    // until the value falls below n takes a few steps on average and stays a permutation.
    std::uint64_t x = i;
    do {
        std::uint64_t left = x >> halfBits_, right = x & halfMask_;
        for (int r = 0; r < 4; ++r) {
            const std::uint64_t next = left ^ round(right, r);
            left = right;
            right = next;
        }
        x = (left << halfBits_) | right;
    } while (x >= n_);
    return x;
}

double normalCdf(double z)
{
    return 0.5 * std::erfc(-z / kSqrt2);
}

double normalQuantile(double p)
{
    if (!(p > 0.0)) return -std::numeric_limits<double>::infinity();
    if (!(p < 1.0)) return std::numeric_limits<double>::infinity();
    // Acklam's rational approximation (relative error 1.15e-9), then one Halley step on
    // erfc, which brings it to the precision of erfc.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                   -2.759285104469687e+02, 1.383577518672690e+02,
                                   -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                   -1.556989798598866e+02, 6.680131188771972e+01,
                                   -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                   -2.400758277161838e+00, -2.549732539343734e+00,
                                   4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                   2.445134137142996e+00, 3.754408661907416e+00};
    constexpr double low = 0.02425;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2.0 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    } else if (p <= 1.0 - low) {
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    } else {
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    // The upper tail is refined on its own side, where 1 - p keeps its digits.
    if (p > 0.5) {
        const double e = 0.5 * std::erfc(x / kSqrt2) - (1.0 - p);
        const double u = -e * kSqrt2Pi * std::exp(x * x / 2.0);
        return x - u / (1.0 + x * u / 2.0);
    }
    const double e = 0.5 * std::erfc(-x / kSqrt2) - p;
    const double u = e * kSqrt2Pi * std::exp(x * x / 2.0);
    return x - u / (1.0 + x * u / 2.0);
}

VariableDistribution::VariableDistribution(const RandomVariable& variable) : v_(variable)
{
    if (v_.distribution == Distribution::Lognormal && v_.mean > 0.0) {
        const double cov = v_.sd / v_.mean;
        logSigma_ = std::sqrt(std::log1p(cov * cov));
        logMu_ = std::log(v_.mean) - logSigma_ * logSigma_ / 2.0;
    }
    if (v_.lower) pLow_ = cdf(*v_.lower);
    if (v_.upper) pHigh_ = cdf(*v_.upper);
}

double VariableDistribution::cdf(double x) const
{
    switch (v_.distribution) {
    case Distribution::Normal:
        if (v_.sd == 0.0) return x < v_.mean ? 0.0 : 1.0;
        return normalCdf((x - v_.mean) / v_.sd);
    case Distribution::Lognormal:
        if (x <= 0.0) return 0.0;
        if (logSigma_ == 0.0) return x < v_.mean ? 0.0 : 1.0;
        return normalCdf((std::log(x) - logMu_) / logSigma_);
    case Distribution::Uniform: return std::clamp((x - v_.min) / (v_.max - v_.min), 0.0, 1.0);
    case Distribution::Triangular: {
        const double a = v_.min, c = v_.mode, b = v_.max;
        if (x <= a) return 0.0;
        if (x >= b) return 1.0;
        if (x <= c) return (x - a) * (x - a) / ((b - a) * (c - a));
        return 1.0 - (b - x) * (b - x) / ((b - a) * (b - c));
    }
    }
    return 0.0;
}

double VariableDistribution::rawQuantile(double u) const
{
    switch (v_.distribution) {
    case Distribution::Normal: return v_.mean + v_.sd * normalQuantile(u);
    case Distribution::Lognormal:
        if (logSigma_ == 0.0) return v_.mean;
        return std::exp(logMu_ + logSigma_ * normalQuantile(u));
    case Distribution::Uniform: return v_.min + u * (v_.max - v_.min);
    case Distribution::Triangular: {
        const double a = v_.min, c = v_.mode, b = v_.max;
        const double fc = (c - a) / (b - a);
        if (u < fc) return a + std::sqrt(u * (b - a) * (c - a));
        return b - std::sqrt((1.0 - u) * (b - a) * (b - c));
    }
    }
    return 0.0;
}

double VariableDistribution::quantile(double u) const
{
    double x = rawQuantile(v_.lower || v_.upper ? pLow_ + u * (pHigh_ - pLow_) : u);
    if (v_.lower) x = std::max(x, *v_.lower);
    if (v_.upper) x = std::min(x, *v_.upper);
    return x;
}

double VariableDistribution::centre() const
{
    double m = v_.mean;
    if (v_.distribution == Distribution::Uniform) m = (v_.min + v_.max) / 2.0;
    if (v_.distribution == Distribution::Triangular) m = (v_.min + v_.mode + v_.max) / 3.0;
    if (v_.lower) m = std::max(m, *v_.lower);
    if (v_.upper) m = std::min(m, *v_.upper);
    return m;
}

} // namespace keltora
