// The exports of Dorvane.so under hostile input. Input: a selector byte, then raw doubles:
// x1, x2, p1, p2 (and alpha for the second-shape call, p, alpha, beta for the quantile).
//
// Contract checked:
//   - BetaParmFromQuantiles is NaN for statements no Beta distribution honours (x or p not
//     strictly inside (0, 1) or below 2.2e-290, NaN, equal quantiles or probabilities,
//     contradictory order); otherwise it is NaN or a shape in [1e-18, 1e13], and then
//     BetaParmBetaFromQ0AndAlpha with it and the same statements completes a distribution that
//     honours both statements to 1% of min(p, 1 - p);
//   - BetaParmBetaFromQ0AndAlpha with any alpha is NaN for an unusable first statement or an
//     alpha outside [1e-18, 1e13]; otherwise NaN or a beta in [1e-18, 1e13] with
//     which the first statement is honoured to that accuracy;
//   - BetaQuantile gives the host's qbeta bit for bit;
//   - each fit takes less than a bound and prints nothing.
#ifndef MATHLIB_STANDALONE
#define MATHLIB_STANDALONE
#endif
#include <Rmath.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Dorvane.h"
#include "fuzz_support.h"

using namespace betaplan::fuzz;

namespace {

constexpr double kSecondsPerFit = 1.0;
constexpr double kMinShape = 1e-18;
constexpr double kMaxShape = 1e13;

// Quantiles and probabilities below the smallest normal double over the smallest shape are
// refused too.
bool usable(double x, double p) {
  const double least = DBL_MIN / kMinShape;
  return x >= least && x < 1.0 && p >= least && p < 1.0;
}

bool honours(double a, double b, double x, double p) {
  return std::fabs(pbeta(x, a, b, 1, 0) - p) <= 0.01 * std::min(p, 1.0 - p);
}

bool inRange(double shape) {
  return shape >= kMinShape && shape <= kMaxShape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  QuietStdout::clear();
  const std::uint8_t selector = in.byte() % 3;
  const double x1 = in.rawDouble();
  const double x2 = in.rawDouble();
  const double p1 = in.rawDouble();
  const double p2 = in.rawDouble();
  const bool pairUsable =
      usable(x1, p1) && usable(x2, p2) && x1 != x2 && p1 != p2 && (x1 < x2) == (p1 < p2);
  if (selector == 0) {
    const CallTimer timer;
    const double alpha = BetaParmFromQuantiles(x1, x2, p1, p2);
    require(timer.seconds() < kSecondsPerFit, "first-shape call time bound");
    if (!pairUsable) {
      require(std::isnan(alpha), "NaN for statements no Beta distribution honours");
      return 0;
    }
    if (std::isnan(alpha)) {
      return 0;
    }
    require(inRange(alpha), "alpha in the documented range");
    const CallTimer second;
    const double beta = BetaParmBetaFromQ0AndAlpha(x1, x2, p1, p2, alpha);
    require(second.seconds() < kSecondsPerFit, "second-shape call time bound");
    QuietStdout::check("prints nothing");
    require(inRange(beta), "the second call completes an answered alpha");
    require(honours(alpha, beta, x1, p1) && honours(alpha, beta, x2, p2),
            "the two calls honour both statements");
  } else if (selector == 1) {
    const double alpha = in.rawDouble();
    const CallTimer timer;
    const double beta = BetaParmBetaFromQ0AndAlpha(x1, x2, p1, p2, alpha);
    require(timer.seconds() < kSecondsPerFit, "second-shape call time bound");
    if (!usable(x1, p1) || !inRange(alpha)) {
      require(std::isnan(beta), "NaN for an unusable statement or alpha");
    } else if (!std::isnan(beta)) {
      require(inRange(beta), "beta in the documented range");
      require(honours(alpha, beta, x1, p1), "beta honours the first statement");
    }
  } else {
    // x1, x2, p1 serve as probability, alpha, beta.
    require(bitsEqual(BetaQuantile(x1, x2, p1), qbeta(x1, x2, p1, 1, 0)),
            "BetaQuantile is the host's qbeta");
  }
  if (selector != 2) {
    // BetaQuantile is the host's qbeta, warnings included.
    QuietStdout::check("prints nothing");
  }
  return 0;
}
