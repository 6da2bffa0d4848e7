// The exported Vantrel against exact references, identities and its boundary behaviour.
#include "vantrel.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double kEps = 2.220446049250313e-16;
// Relative accuracy of the rising-factorial tables on the reference rows, with a margin.
constexpr double kStableRouteBound = 1e-12;

struct Priors {
  double alpha[3];
  double beta[3];
};

std::vector<double> predictive(int n, const Priors& priors, double fill = 0.0) {
  std::vector<double> p(static_cast<std::size_t>(std::max(n, 0)) + 1, fill);
  Vantrel(&n, priors.alpha, priors.beta, p.data());
  return p;
}

// Sum of |lgamma| over the eleven arguments of the log constant: the size of the values that
// cancel in every exponent. The exponent's rounding error is a small multiple of eps times
// this scale (measured at most 1.4 eps across the reference sets), and exp turns an absolute
// error of the exponent into the same relative error of the term.
double exponentScale(int n, const Priors& p) {
  double scale =
      std::fabs(std::lgamma(n + 1.0)) + std::fabs(std::lgamma(p.alpha[0] + p.beta[0] + n));
  for (int i = 0; i < 3; ++i) {
    scale += std::fabs(std::lgamma(p.alpha[i] + p.beta[i])) + std::fabs(std::lgamma(p.alpha[i])) +
             std::fabs(std::lgamma(p.beta[i]));
  }
  return scale;
}

// Relative tolerance of an entry: four times the measured worst exponent error, plus one
// rounding per term of the running sum (an entry has at most (n / 2 + 1)^2 terms).
double relativeTolerance(int n, const Priors& p) {
  return kEps * (4.0 * exponentScale(n, p) + (n + 1.0) * (n + 1.0));
}

struct ReferenceCase {
  std::string set;
  int n;
  Priors priors;
  std::vector<double> probabilities;
};

// Reads the fields of one row into the case it belongs to.
Priors priorsOf(const std::vector<std::string>& f) {
  using betaplan::testing::parseDouble;
  return {{parseDouble(f.at(2)), parseDouble(f.at(4)), parseDouble(f.at(6))},
          {parseDouble(f.at(3)), parseDouble(f.at(5)), parseDouble(f.at(7))}};
}

std::vector<ReferenceCase> readReferences() {
  std::vector<ReferenceCase> cases;
  for (const auto& f : betaplan::testing::readDataTable("predictive_exact.csv")) {
    const std::string set = f.at(0);
    const int n = std::stoi(f.at(1));
    if (cases.empty() || cases.back().set != set || cases.back().n != n) {
      cases.push_back({set, n, priorsOf(f), {}});
    }
    cases.back().probabilities.push_back(betaplan::testing::parseDouble(f.at(9)));
  }
  return cases;
}

TEST(VantrelReference, MatchesExactProbabilitiesWithinTheExponentRoundingBound) {
  const std::vector<ReferenceCase> cases = readReferences();
  ASSERT_GE(cases.size(), 20u) << "reference table missing or truncated";
  for (const ReferenceCase& c : cases) {
    ASSERT_EQ(c.probabilities.size(), static_cast<std::size_t>(c.n) + 1) << c.set;
    if (c.set.rfind("extreme_", 0) == 0) {
      continue;  // the scale of their log-gamma values is not finite; see the next test
    }
    const std::vector<double> got = predictive(c.n, c.priors);
    const double tolerance = relativeTolerance(c.n, c.priors);
    for (int j = 0; j <= c.n; ++j) {
      const double expected = c.probabilities[static_cast<std::size_t>(j)];
      EXPECT_NEAR(got[static_cast<std::size_t>(j)], expected, tolerance * expected)
          << c.set << " n=" << c.n << " j=" << j;
    }
  }
}

// Every entry the library returns is within 1e-7 relative of the exact probability, whatever
// the shapes: at extreme shapes (below eps n, of 1e15, subnormal, near the largest double) the
// log-gamma tables lose their digits and the rising-factorial tables answer. Those are held to
// a much tighter bound, their measured accuracy with a margin, so that a fault in them shows.
// Entries below 1e-290 are compared absolutely: their terms may underflow.
TEST(VantrelReference, EveryEntryIsWithinTheStatedBoundAtAnyShapes) {
  const std::vector<ReferenceCase> cases = readReferences();
  int extremeCases = 0;
  double worstExtreme = 0.0;
  for (const ReferenceCase& c : cases) {
    const bool extreme = c.set.rfind("extreme_", 0) == 0 || c.set == "concentration_1e15" ||
                         c.set == "concentration_1e12" || c.set == "concentration_1e11" ||
                         c.set == "concentration_1e10" || c.set == "concentration_1e9";
    extremeCases += extreme ? 1 : 0;
    const double bound = extreme ? kStableRouteBound : 1e-7;
    const std::vector<double> got = predictive(c.n, c.priors);
    for (int j = 0; j <= c.n; ++j) {
      const double expected = c.probabilities[static_cast<std::size_t>(j)];
      const double value = got[static_cast<std::size_t>(j)];
      ASSERT_TRUE(std::isfinite(value)) << c.set << " n=" << c.n << " j=" << j;
      const double error = std::fabs(value - expected);
      if (expected > 1e-290) {
        EXPECT_LE(error, bound * expected)
            << c.set << " n=" << c.n << " j=" << j << ": " << value << " vs " << expected;
        if (extreme) {
          worstExtreme = std::max(worstExtreme, error / expected);
        }
      } else {
        EXPECT_LE(error, 1e-300) << c.set << " n=" << c.n << " j=" << j;
      }
    }
  }
  EXPECT_GE(extremeCases, 15) << "reference table lacks the extreme shapes";
  std::printf("worst relative error at extreme shapes: %.3g\n", worstExtreme);
}

// The distributions the log-gamma tables got plainly wrong: three shapes of 1e15 gave 4, 6,
// 6, 4 for n = 3, shapes of 1e-16 a sum of 0.75, a prevalence beta of 2.2e-308 +inf.
TEST(VantrelReference, ExtremeShapesGiveDistributionsThatAddUpToOne) {
  const std::vector<std::tuple<const char*, int, Priors>> cases = {
      {"1e15", 3, {{1e15, 1e15, 1e15}, {1e15, 1e15, 1e15}}},
      {"1e-16", 3, {{1e-16, 1e-16, 1e-16}, {1e-16, 1e-16, 1e-16}}},
      {"1e-15", 40, {{1e-15, 1e-15, 1e-15}, {1e-15, 1e-15, 1e-15}}},
      {"min_normal_beta", 50, {{2, 90, 95}, {2.2250738585072014e-308, 10, 5}}},
      {"huge_and_tiny", 200, {{1e-300, 4e14, 0.5}, {1e300, 1e14, 1e-10}}},
      {"largest_doubles", 30, {{1.7976931348623157e308, 2, 1}, {1, 1.7976931348623157e308, 1}}}};
  for (const auto& [name, n, priors] : cases) {
    const std::vector<double> p = predictive(n, priors);
    double total = 0.0;
    for (double v : p) {
      ASSERT_TRUE(v >= 0.0 && v <= 1.0 + 1e-12) << name << ": " << v;
      total += v;
    }
    EXPECT_NEAR(total, 1.0, 1e-9) << name;
  }
}

// The generator ran the stated computation in Python doubles, which are never fused into
// multiply-adds, over the same log-gamma function and exp: equal bits show that every argument
// is formed and every addition made in the stated order, onto the value held on entry.
TEST(VantrelReference, ReproducesTheDoublesOfTheStatedOrderOfOperations) {
  using betaplan::testing::bitsOf;
  using betaplan::testing::parseDouble;
  // (set, n) -> priors and, per entry j, the value held on entry and the expected result.
  std::map<std::pair<std::string, int>, std::pair<Priors, std::vector<std::pair<double, double>>>>
      cases;
  for (const auto& f : betaplan::testing::readDataTable("predictive_stated_order.csv")) {
    auto& entry = cases[{f.at(0), std::stoi(f.at(1))}];
    entry.first = priorsOf(f);
    entry.second.emplace_back(parseDouble(f.at(9)), parseDouble(f.at(10)));
  }
  ASSERT_GE(cases.size(), 8u) << "reference table missing or truncated";
  for (const auto& [key, value] : cases) {
    const auto& [set, n] = key;
    const auto& [priors, rows] = value;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(n) + 1) << set;
    std::vector<double> p(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
      p[j] = rows[j].first;
    }
    int size = n;
    Vantrel(&size, priors.alpha, priors.beta, p.data());
    for (std::size_t j = 0; j < rows.size(); ++j) {
      EXPECT_EQ(bitsOf(p[j]), bitsOf(rows[j].second))
          << set << " n=" << n << " j=" << j << ": " << p[j] << " vs " << rows[j].second;
    }
  }
}

TEST(VantrelReference, UniformPriorsGiveTheClosedFormValues) {
  const Priors uniform = {{1, 1, 1}, {1, 1, 1}};
  const std::vector<std::vector<double>> expected = {{1.0},
                                                     {1.0 / 2, 1.0 / 2},
                                                     {11.0 / 36, 14.0 / 36, 11.0 / 36},
                                                     {5.0 / 24, 7.0 / 24, 7.0 / 24, 5.0 / 24}};
  for (int n = 0; n <= 3; ++n) {
    const std::vector<double> got = predictive(n, uniform);
    for (int j = 0; j <= n; ++j) {
      // A handful of roundings on values below 5: 16 eps covers them.
      EXPECT_NEAR(got[j], expected[n][j], 16 * kEps) << "n=" << n << " j=" << j;
    }
  }
}

TEST(VantrelIdentity, EntriesAddUpToOne) {
  const std::vector<std::tuple<const char*, int, Priors>> cases = {
      {"uniform", 300, {{1, 1, 1}, {1, 1, 1}}},
      {"informative", 200, {{2, 90, 95}, {18, 10, 5}}},
      {"u_shaped", 150, {{0.4, 0.7, 0.9}, {0.6, 0.5, 0.3}}},
      {"concentrated", 120, {{2e5, 9e5, 9.5e5}, {8e5, 1e5, 5e4}}}};
  for (const auto& [name, n, priors] : cases) {
    const std::vector<double> p = predictive(n, priors);
    double total = 0.0;
    for (double v : p) {
      total += v;
    }
    // Each entry carries the relative tolerance of one entry; so does their sum.
    EXPECT_NEAR(total, 1.0, relativeTolerance(n, priors) + (n + 1) * kEps) << name;
  }
}

double binomialProbability(int n, int j, double success) {
  return std::exp(std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) +
                  j * std::log(success) + (n - j) * std::log1p(-success));
}

TEST(VantrelIdentity, ConcentratedPriorsGiveNearlyTheBinomial) {
  const Priors concentrated = {{2e5, 9e5, 9.5e5}, {8e5, 1e5, 5e4}};
  const int n = 20;
  const double success = 0.2 * 0.9 + 0.8 * 0.05;
  const std::vector<double> p = predictive(n, concentrated);
  for (int j = 0; j <= n; ++j) {
    // The priors spread the success probability with sd 3.9e-4; the mixture moves each
    // binomial probability by about Var / 2 times its second derivative, below 4e-5 here.
    EXPECT_NEAR(p[j], binomialProbability(n, j, success), 1e-4) << "j=" << j;
  }
}

TEST(VantrelEntrySemantics, AddsEachProbabilityToTheValueHeldOnEntry) {
  const Priors priors = {{2, 90, 95}, {18, 10, 5}};
  const int n = 12;
  const std::vector<double> fresh = predictive(n, priors);
  std::vector<double> held(n + 1);
  for (int j = 0; j <= n; ++j) {
    held[j] = (j % 3 == 0) ? -0.25 * j : 1.5 + j;
  }
  std::vector<double> p = held;
  int size = n;
  Vantrel(&size, priors.alpha, priors.beta, p.data());
  for (int j = 0; j <= n; ++j) {
    // The terms are added one by one to the held value, not as a finished sum, so the result
    // differs from held + fresh by a few roundings of the larger of the two.
    EXPECT_NEAR(p[j], held[j] + fresh[j], 8 * kEps * (std::fabs(held[j]) + 1.0)) << "j=" << j;
  }
}

// Prevalence near 0.001 and specificity near 0.9999 make P(T = n) for n = 120 about 1e-360:
// every term of that entry underflows. The entry then holds what adding those zeros to the
// held value gives: -0 becomes +0, a tiny value and NaN stay as they are.
TEST(VantrelEntrySemantics, EntriesWhoseTermsAllUnderflowKeepTheFullSumsValue) {
  const Priors rare = {{1e3, 9e5, 9.999e5}, {9.99e5, 1e5, 1e2}};
  const int n = 120;
  const double held[] = {-0.0, 0.0, 5e-324, -1e-300, std::nan("")};
  for (double value : held) {
    const std::vector<double> p = predictive(n, rare, value);
    const double last = p[n];
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(last));
    } else {
      const double expected = value + 0.0;
      EXPECT_EQ(last, expected) << "held " << value;
      EXPECT_EQ(std::signbit(last), std::signbit(expected)) << "held " << value;
    }
  }
}

TEST(VantrelBoundaries, NegativeSampleSizeLeavesTheArrayUntouched) {
  const Priors priors = {{1, 1, 1}, {1, 1, 1}};
  for (int n : {-1, -7, INT_MIN}) {
    double p[3] = {0.25, -3.0, 7.0};
    Vantrel(&n, priors.alpha, priors.beta, p);
    EXPECT_EQ(p[0], 0.25);
    EXPECT_EQ(p[1], -3.0);
    EXPECT_EQ(p[2], 7.0);
  }
}

TEST(VantrelBoundaries, ZeroSubjectsAddOneToTheSingleEntry) {
  const Priors cases[] = {
      {{1, 1, 1}, {1, 1, 1}}, {{2, 90, 95}, {18, 10, 5}}, {{2e5, 9e5, 9.5e5}, {8e5, 1e5, 5e4}}};
  for (const Priors& priors : cases) {
    double p[2] = {0.5, 42.0};
    int n = 0;
    Vantrel(&n, priors.alpha, priors.beta, p);
    // exp of a sum of log-gamma values that cancel exactly: off by their rounding only.
    EXPECT_NEAR(p[0], 1.5, relativeTolerance(0, priors) + kEps) << priors.alpha[0];
    EXPECT_EQ(p[1], 42.0) << "wrote beyond entry n";
  }
}

// A refused n is most likely a mistake, so the caller's array may be as short as one entry.
TEST(VantrelBoundaries, SampleSizeAboveTheBoundIsRefusedWithNaNInTheFirstEntryOnly) {
  const Priors priors = {{1, 1, 1}, {1, 1, 1}};
  for (int n : {VANTREL_MAX_SAMPLE_SIZE + 1, 1 << 20, INT_MAX}) {
    double p[3] = {0.125, 0.25, 0.5};
    Vantrel(&n, priors.alpha, priors.beta, p);
    EXPECT_TRUE(std::isnan(p[0])) << "n=" << n;
    EXPECT_EQ(p[1], 0.25) << "n=" << n << ": wrote beyond the first entry";
    EXPECT_EQ(p[2], 0.5) << "n=" << n;
  }
}

TEST(VantrelBoundaries, UnusableShapesFlowThroughAsNaN) {
  const double nan = std::nan("");
  const Priors cases[] = {{{nan, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {1, 1, -1}}};
  for (const Priors& priors : cases) {
    const std::vector<double> p = predictive(4, priors);
    for (double v : p) {
      EXPECT_TRUE(std::isnan(v));
    }
  }
}

}  // namespace
