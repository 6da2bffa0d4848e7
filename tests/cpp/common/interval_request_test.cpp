// The interval entry point's request walk, closed forms, packing and level storage, run
// through the real exported `Quenor` of each interval library.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/pair_results.h"
#include "host/rmath_host.h"
#include "test_support.h"

namespace betaplan {
namespace {

using testing::bitsOf;
using testing::IntervalEntry;
using testing::LoadedLibrary;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSentinel = -12345.0;

// One call of an interval library's entry point, with the arrays sized by the packing rule
// and one sentinel beyond them to catch writes past the end.
struct Call {
  std::vector<double> result;
  double levelAfter;
};

class IntervalEntryTest : public testing::IntervalLibraryTest {
 protected:
  Call call(int lengthMode, double level, const std::vector<double>& alpha,
            const std::vector<double>& beta, int wantEnds, double tol = 1e-10) const {
    const int n = static_cast<int>(alpha.size());
    Call c{std::vector<double>(n * (wantEnds != 0 ? 2 : 1) + 1, kSentinel), level};
    entry_(&lengthMode, &c.levelAfter, &n, alpha.data(), beta.data(), &tol, &wantEnds,
           c.result.data());
    EXPECT_EQ(c.result.back(), kSentinel) << "wrote past the packed results";
    c.result.pop_back();
    return c;
  }
};

TEST_P(IntervalEntryTest, EmptyAndNegativeCountsTouchNothing) {
  for (int n : {0, -1, -2147483647 - 1}) {
    double level = 0.3;
    double result[2] = {kSentinel, kSentinel};
    const double a = 0.5, b = 0.5, tol = 1e-10;
    const int lengthMode = 1, wantEnds = 1;
    entry_(&lengthMode, &level, &n, &a, &b, &tol, &wantEnds, result);
    EXPECT_EQ(result[0], kSentinel);
    EXPECT_EQ(result[1], kSentinel);
    EXPECT_EQ(bitsOf(level), bitsOf(0.3)) << "n = " << n;
  }
}

TEST_P(IntervalEntryTest, ClosedFormsOfFlatAndMonotoneDensities) {
  const double cube = std::cbrt(0.1);  // Beta(1, 3) has F(x) = 1 - (1 - x)^3
  struct Case {
    double a, b;
    int lengthMode;
    double level, lower, upper, value;
  };
  const Case cases[] = {
      {1, 1, 0, 0.9, (1 - 0.9) * 0.5, (1 + 0.9) * 0.5, 0.9},
      {1, 1, 1, 0.9, (1 - 0.9) * 0.5, (1 + 0.9) * 0.5, 0.9},
      {1, 3, 0, 0.9, 0.0, 1 - cube, 1 - cube},
      {1, 3, 1, 0.3, 0.0, 0.3, 1 - 0.7 * 0.7 * 0.7},
      {3, 1, 0, 0.9, cube, 1.0, 1 - cube},
      {3, 1, 1, 0.3, 0.7, 1.0, 1 - 0.7 * 0.7 * 0.7},
  };
  for (const Case& c : cases) {
    const Call ends = call(c.lengthMode, c.level, {c.a}, {c.b}, 1);
    const Call one = call(c.lengthMode, c.level, {c.a}, {c.b}, 0);
    // Quantile and distribution function of these shapes are exact to a few ulps.
    EXPECT_NEAR(ends.result[0], c.lower, 4e-16) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(ends.result[1], c.upper, 4e-16) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(one.result[0], c.value, 4e-16) << "Beta(" << c.a << ", " << c.b << ")";
  }
  // The 0 and 1 of the monotone two-value forms are exact constants.
  EXPECT_EQ(bitsOf(call(0, 0.9, {0.5}, {3}, 1).result[0]), bitsOf(0.0));
  EXPECT_EQ(call(1, 0.3, {3}, {0.5}, 1).result[1], 1.0);
}

TEST_P(IntervalEntryTest, PacksOneOrTwoValuesPerPairInInputOrder) {
  // Increasing, U-shaped, flat: three classes, three pairs.
  const std::vector<double> alpha = {2, 0.5, 1};
  const std::vector<double> beta = {1, 0.5, 1};
  const Call one = call(1, 0.4, alpha, beta, 0);
  const Call two = call(1, 0.4, alpha, beta, 7);
  ASSERT_EQ(one.result.size(), 3u);
  ASSERT_EQ(two.result.size(), 6u);
  EXPECT_NEAR(two.result[0], 0.6, 1e-15);
  EXPECT_EQ(two.result[1], 1.0);
  EXPECT_NEAR(two.result[2] + two.result[3], 1.0, 1e-9);  // symmetric middle interval
  EXPECT_NEAR(two.result[4], 0.3, 1e-15);
  EXPECT_NEAR(one.result[2], 0.4, 1e-15);
}

TEST_P(IntervalEntryTest, LevelStorageIsComplementedBackAfterUShapedPairs) {
  // The U-shaped pair leaves 1 - (1 - 0.3) = 0.30000000000000004 behind; the next pair
  // (decreasing, closed form) and the caller read that value.
  const Call c = call(1, 0.3, {0.5, 1}, {0.7, 3}, 1);
  const double complemented = 1 - (1 - 0.3);
  EXPECT_EQ(bitsOf(c.levelAfter), bitsOf(complemented));
  EXPECT_EQ(bitsOf(c.result[3]), bitsOf(complemented));
  EXPECT_EQ(c.levelAfter, 0.30000000000000004);
  EXPECT_EQ(call(0, 0.1, {0.5}, {0.5}, 1).levelAfter, 0.09999999999999998);
  // Unimodal and closed-form pairs only read it.
  EXPECT_EQ(bitsOf(call(0, 0.3, {3, 1, 2}, {5, 3, 1}, 0).levelAfter), bitsOf(0.3));
}

TEST_P(IntervalEntryTest, ToleranceDoesNotAffectClosedForms) {
  const std::vector<double> alpha = {1, 1, 3, 0.5, 1};
  const std::vector<double> beta = {1, 3, 1, 2, 0.2};
  for (int mode : {0, 1}) {
    const Call reference = call(mode, 0.8, alpha, beta, 1, 1e-10);
    for (double tol : {1e-3, 0.0, -1.0, kNaN}) {
      const Call c = call(mode, 0.8, alpha, beta, 1, tol);
      for (std::size_t i = 0; i < c.result.size(); ++i) {
        EXPECT_EQ(bitsOf(c.result[i]), bitsOf(reference.result[i])) << "tolerance " << tol;
      }
    }
  }
}

TEST_P(IntervalEntryTest, HostileInputsReturnPromptlyWithNaNForSearchPairs) {
  // Pairs that go to the search but cannot converge: each gets NaN for every value, and a
  // U-shaped one still leaves the level storage complemented back.
  struct Case {
    const char* what;
    double a, b;
    int lengthMode;
    double level, tol;
  };
  const Case cases[] = {
      {"NaN shape", kNaN, 2, 0, 0.9, 1e-10},
      {"NaN second shape", 2, kNaN, 1, 0.3, 1e-10},
      {"infinite shape", kInf, 2, 0, 0.9, 1e-10},
      {"infinite shapes", kInf, kInf, 1, 0.3, 1e-10},
      {"zero shapes", 0, 0, 0, 0.9, 1e-10},
      {"negative shapes", -1, -2, 1, 0.3, 1e-10},
      {"negative and U-shaped", -0.5, 0.5, 0, 0.9, 1e-10},
      {"level 0", 3, 5, 0, 0.0, 1e-10},
      {"level 1", 3, 5, 1, 1.0, 1e-10},
      {"level -0.5", 0.5, 0.5, 0, -0.5, 1e-10},
      {"level 1.5", 3, 5, 1, 1.5, 1e-10},
      {"NaN level", 0.5, 0.7, 1, kNaN, 1e-10},
      {"zero tolerance", 3, 5, 0, 0.9, 0.0},
      {"negative tolerance", 0.5, 0.5, 1, 0.3, -1.0},
      {"NaN tolerance", 3, 5, 1, 0.3, kNaN},
  };
  ::testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    for (int wantEnds : {0, 1}) {
      const Call result = call(c.lengthMode, c.level, {c.a}, {c.b}, wantEnds, c.tol);
      for (double v : result.result) {
        EXPECT_TRUE(std::isnan(v)) << c.what << ": got " << v;
      }
      const double expectedLevel = c.a < 1 ? 1 - (1 - c.level) : c.level;
      EXPECT_EQ(bitsOf(result.levelAfter), bitsOf(expectedLevel)) << c.what;
    }
  }
  // Flat and monotone pairs are answered by the host's functions whatever their inputs;
  // out-of-range ones come back as NaN from there, never as a crash.
  EXPECT_TRUE(std::isnan(call(0, 0.9, {-1}, {2}, 0).result[0]));
  EXPECT_TRUE(std::isnan(call(0, 1.5, {1}, {3}, 0).result[0]));
  for (double v : call(0, kNaN, {3}, {1}, 1).result) {
    EXPECT_TRUE(std::isnan(v)) << "a NaN end beside the constant 1";
  }
  EXPECT_TRUE(std::isnan(call(1, kNaN, {1}, {1}, 0).result[0]));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the library printed";
}

TEST_P(IntervalEntryTest, ExtremeValidInputsGiveOrderedEndsInTheUnitIntervalOrNaN) {
  // Valid but extreme requests: every end in [0, 1] with lower <= upper, every one value in
  // [0, 1], or NaN for both ends; promptly. The host's functions print their own warnings
  // for some of these; they are captured and dropped here.
  struct Case {
    double a, b;
    int lengthMode;
    double level, tol;
  };
  const double dblMax = std::numeric_limits<double>::max();
  const double dblMin = std::numeric_limits<double>::min();
  const Case cases[] = {
      {4.94e-324, 0.001, 0, 0.9999999999999942, 1e-10},
      {0.9999999999999859, dblMin, 0, 0.9999999999999859, 1e-10},
      {0.9999999999999859, dblMin, 1, 0.9999999999999859, 1e-10},
      {0.014621181352678505, 0.0029034465769927427, 0, 0.1496109112661278, 4.5449e-9},
      {0.014621181352678505, 0.0029034465769927427, 1, 0.1496109112661278, 4.5449e-9},
      {0.9999999999999859, 1.390671161565934e-309, 0, 0.99999999999999989, 0.5},
      {36703364977808.01, 36703364977808.01, 0, 4.94e-324, 1e-10},
      {36703364977808.01, 36703364977808.01, 1, 4.94e-324, 1e-10},
      {dblMax, 1.1, 0, 0.1, 1e-10},
      {dblMax, 1.1, 1, 0.1, 1e-10},
      {1e-310, 1e-310, 0, 0.5, 5e-324},
      {0.5, 4.94e-324, 0, 0.9999999999999859, 1e-10},
      {1.0000000000000002, dblMax, 0, 0.5, 1e-10},
      {1.0000000000000002, dblMax, 1, 0.5, 1e-10},
      {5, 5, 1, 1e-300, 1e-10},
      {0.3, 0.4, 0, 1e-300, 1e-300},
  };
  ::testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Call ends = call(c.lengthMode, c.level, {c.a}, {c.b}, 1, c.tol);
    const Call one = call(c.lengthMode, c.level, {c.a}, {c.b}, 0, c.tol);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double lower = ends.result[0], upper = ends.result[1], value = one.result[0];
    const std::string what = "Beta(" + std::to_string(c.a) + ", " + std::to_string(c.b) +
                             "), mode " + std::to_string(c.lengthMode);
    EXPECT_LT(seconds, 5.0) << what;  // a hang guard, not a speed requirement
    EXPECT_EQ(std::isnan(lower), std::isnan(upper)) << what << ": one end NaN";
    if (!std::isnan(lower)) {
      EXPECT_TRUE(0 <= lower && lower <= upper && upper <= 1)
          << what << ": ends " << lower << ", " << upper;
    }
    EXPECT_TRUE(std::isnan(value) || (0 <= value && value <= 1)) << what << ": value " << value;
  }
  ::testing::internal::GetCapturedStdout();
}

TEST_P(IntervalEntryTest, RandomExtremeValidCallsKeepTheContract) {
  // Shapes log-uniform over 1e-20 .. 1e20 and, for some, 1e-300 .. 1e300; levels uniform, or
  // within 1e-15 of 0 or 1; tolerances 1e-15 .. 0.1; both modes. Every pair gets ordered ends
  // in [0, 1] or NaN for both, and a value in [0, 1] or NaN. (Such calls found the host's
  // qbeta answering 6e173, and ends far outside [0, 1].) The host prints its own warnings
  // for many of these; they are captured and dropped.
  std::mt19937_64 generator(9);
  std::uniform_real_distribution<double> moderate(-20, 20), wide(-300, 300), unit(0, 1);
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 6000; ++i) {
    const double a = std::pow(10, i % 3 == 0 ? wide(generator) : moderate(generator));
    const double b = std::pow(10, i % 5 == 0 ? wide(generator) : moderate(generator));
    double level = unit(generator);
    if (i % 7 == 0) {
      level = std::pow(10, -15 * unit(generator));
    } else if (i % 11 == 0) {
      level = 1 - std::pow(10, -15 * unit(generator));
    }
    const double tol = std::pow(10, -1 - 14 * unit(generator));
    const int mode = i % 2;
    const Call ends = call(mode, level, {a}, {b}, 1, tol);
    const Call one = call(mode, level, {a}, {b}, 0, tol);
    const double lower = ends.result[0], upper = ends.result[1], value = one.result[0];
    const bool sound =
        (std::isnan(lower) && std::isnan(upper)) || (0 <= lower && lower <= upper && upper <= 1);
    EXPECT_TRUE(sound) << "Beta(" << a << ", " << b << "), mode " << mode << ", level " << level
                       << ", tol " << tol << ": " << lower << ", " << upper;
    EXPECT_TRUE(std::isnan(value) || (0 <= value && value <= 1)) << "value " << value;
  }
  ::testing::internal::GetCapturedStdout();
}

TEST_P(IntervalEntryTest, ShapesBelowTheSmallestNormalDoubleGetNaNNeverAWrongSet) {
  // Beta(1e-310, 1e-310) holds its mass within e^-1e310 of 0 and 1; it used to come back as
  // [0, 0] and [0, 1], length 1. Just above the bound, Beta(1e-300, 1e-300) gets its two
  // near-empty pieces.
  for (int mode : {0, 1}) {
    for (int wantEnds : {0, 1}) {
      for (double v :
           call(mode, 0.5, {1e-310, 0.3, 2e-320}, {1e-310, 3e-321, 0.3}, wantEnds).result) {
        EXPECT_TRUE(std::isnan(v)) << "mode " << mode << ": got " << v;
      }
    }
  }
  const Call normal = call(0, 0.5, {1e-300}, {1e-300}, 1);
  EXPECT_LT(normal.result[0], 1e-300);
  EXPECT_EQ(normal.result[1], 1.0);
  EXPECT_EQ(call(0, 0.5, {1e-300}, {1e-300}, 0).result[0], 0.0);
}

TEST_P(IntervalEntryTest, ANaNShapeIsClassifiedByTheOtherShapesComparisons) {
  // (0.5, NaN): a < 1, so U-shaped, and the level storage is complemented and back;
  // (NaN, 0.5): every comparison fails, so unimodal, and the level storage is only read.
  const Call first = call(1, 0.3, {0.5}, {kNaN}, 1);
  const Call second = call(1, 0.3, {kNaN}, {0.5}, 1);
  EXPECT_EQ(bitsOf(first.levelAfter), bitsOf(1 - (1 - 0.3)));
  EXPECT_EQ(bitsOf(second.levelAfter), bitsOf(0.3));
  for (double v : {first.result[0], first.result[1], second.result[0], second.result[1]}) {
    EXPECT_TRUE(std::isnan(v));
  }
}

TEST_P(IntervalEntryTest, ClosedFormsWithoutAHostCallTakeTheLevelWhateverTheShapes) {
  // Length mode's two-value forms of monotone pairs are (0, L) and (1 - L, 1): no host
  // function is called, so out-of-range shapes that classify as decreasing still get them.
  const Call decreasing = call(1, 0.3, {-1}, {2}, 1);
  EXPECT_EQ(decreasing.result[0], 0.0);
  EXPECT_EQ(decreasing.result[1], 0.3);
  EXPECT_TRUE(std::isnan(call(1, 0.3, {-1}, {2}, 0).result[0]));  // the host's pbeta
  // Where the form's host call has no answer, both ends are NaN, not NaN beside the 1; and a
  // host quantile far outside [0, 1] is no answer either. (The host prints its own warnings
  // here; they are captured and dropped.)
  ::testing::internal::CaptureStdout();
  for (double v :
       call(0, 0.99999999999996148, {8.1706914433558419e+293}, {0.010797535739051178}, 1).result) {
    EXPECT_TRUE(std::isnan(v)) << "the host's qbeta has no answer: NaN beside the constant 1";
  }
  for (double v :
       call(0, 0.99180075657557165, {3.9747082109548303e+18}, {0.18951077471593303}, 1).result) {
    EXPECT_TRUE(std::isnan(v)) << "the host's qbeta gives 6e173 here";
  }
  ::testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(BothEngines, IntervalEntryTest, ::testing::Values("Quenor", "Lirbanet"),
                         [](const auto& info) { return info.param; });

// The closed forms of a flat, decreasing or increasing pair, from the host's functions as the
// entry point's contract states them: what both libraries must write, double for double.
void closedForm(double a, double b, int mode, double level, int wantEnds, double* out) {
  const PairClass c = classifyPair(a, b);
  const bool byLength = mode != 0;
  if (c == PairClass::flat) {
    if (wantEnds != 0) {
      out[0] = (1 - level) * 0.5;
      out[1] = (1 + level) * 0.5;
    } else {
      out[0] = level;
    }
  } else if (c == PairClass::decreasing) {
    if (wantEnds != 0) {
      out[0] = 0.0;
      out[1] = byLength ? level : host::qbeta(level, a, b, 1, 0);
    } else {
      out[0] = byLength ? host::pbeta(level, a, b, 1, 0) : host::qbeta(level, a, b, 1, 0);
    }
  } else {
    if (wantEnds != 0) {
      out[0] = byLength ? 1 - level : host::qbeta(1 - level, a, b, 1, 0);
      out[1] = 1.0;
    } else {
      out[0] = byLength ? host::pbeta(1 - level, a, b, 0, 0) : 1 - host::qbeta(level, a, b, 0, 0);
    }
  }
}

TEST(IntervalEngines, IdenticalDoublesForFlatAndMonotonePairs) {
  // Each library against the closed forms, and so against each other: a library that sent
  // such a pair to its search, or packed it differently, fails here on its own.
  LoadedLibrary logDensity("Quenor");
  LoadedLibrary logit("Lirbanet");
  if (!logDensity.loaded() || !logit.loaded()) {
    GTEST_SKIP() << "both interval libraries are needed";
  }
  const IntervalEntry entries[] = {logDensity.symbol<IntervalEntry>("Quenor"),
                                   logit.symbol<IntervalEntry>("Quenor")};
  const std::vector<double> alpha = {1, 1, 3, 0.5, 1, 0.5, 2, 1, 0.05, 40, 1, 7};
  const std::vector<double> beta = {1, 3, 1, 1, 0.5, 3, 1, 2, 1, 1, 1e4, 0.3};
  const int n = static_cast<int>(alpha.size());
  for (int mode : {0, 1}) {
    for (int wantEnds : {0, 1}) {
      for (double level : {0.05, 0.5, 0.9, 0.999}) {
        const int width = wantEnds != 0 ? 2 : 1;
        std::vector<double> expected(width * n);
        for (int i = 0; i < n; ++i) {
          closedForm(alpha[i], beta[i], mode, level, wantEnds, &expected[width * i]);
        }
        for (int library = 0; library < 2; ++library) {
          std::vector<double> got(width * n);
          double storage = level;
          const double tol = 1e-10;
          entries[library](&mode, &storage, &n, alpha.data(), beta.data(), &tol, &wantEnds,
                           got.data());
          for (int i = 0; i < width * n; ++i) {
            EXPECT_EQ(bitsOf(got[i]), bitsOf(expected[i]))
                << (library == 0 ? "Quenor" : "Lirbanet") << ", entry " << i << ", mode " << mode
                << ", level " << level;
          }
        }
      }
    }
  }
}

TEST(PairClassification, BoundaryShapes) {
  struct Case {
    double a, b;
    PairClass expected;
  };
  const Case cases[] = {
      {1, 1, PairClass::flat},
      {0.5, 1, PairClass::decreasing},
      {1, 2, PairClass::decreasing},
      {0.5, 3, PairClass::decreasing},
      {1, 0.5, PairClass::increasing},
      {2, 1, PairClass::increasing},
      {3, 0.5, PairClass::increasing},
      {2, 2, PairClass::unimodal},
      {0.5, 0.5, PairClass::uShaped},
      {kNaN, 2, PairClass::unimodal},
      {1.0000001, 1.0000001, PairClass::unimodal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyPair(c.a, c.b), c.expected) << "Beta(" << c.a << ", " << c.b << ")";
  }
}

}  // namespace
}  // namespace betaplan
