// Accuracy of both interval engines against the high-precision reference table written by
// tools/gen_hpd_reference.py, identities on the same grid, and the pairs on which a plain
// Newton search fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/rmath_host.h"
#include "test_support.h"

namespace betaplan {
namespace {

using testing::HpdReference;
using testing::IntervalEntry;
using testing::LoadedLibrary;

constexpr double kTolerance = 1e-10;

// An answer is right when both ends lie within one tolerance of the true ends and the
// one-value result within ten tolerances of the true value: the step tests stop once the
// ends move by less than the tolerance, and the one-value result then moves by the ends'
// error times the density there, which the safeguard does not shrink below what it can show
// wrong. Ends are allowed 2 tolerances here, for the reference's own rounding to doubles.
constexpr double kEndTolerances = 2;
constexpr double kValueTolerances = 10;

struct Answer {
  double lower;
  double upper;
  double value;
  double levelAfter;
};

Answer solve(IntervalEntry entry, const HpdReference& r, double tol) {
  Answer a{};
  const int mode = r.lengthMode ? 1 : 0;
  const int one = 1, two = 1, none = 0;
  double ends[2];
  double level = r.level;
  entry(&mode, &level, &one, &r.alpha, &r.beta, &tol, &two, ends);
  a.levelAfter = level;
  level = r.level;
  entry(&mode, &level, &one, &r.alpha, &r.beta, &tol, &none, &a.value);
  a.lower = ends[0];
  a.upper = ends[1];
  return a;
}

std::string describe(const HpdReference& r) {
  char text[160];
  std::snprintf(text, sizeof text, "Beta(%.17g, %.17g), %s %.17g", r.alpha, r.beta,
                r.lengthMode ? "length" : "probability", r.level);
  return text;
}

class ReferenceTest : public testing::IntervalLibraryTest {
 protected:
  void SetUp() override {
    IntervalLibraryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    rows_ = testing::readHpdReference();
    ASSERT_GT(rows_.size(), 100u) << "reference table missing or short";
  }

  std::vector<HpdReference> rows_;
};

TEST_P(ReferenceTest, EndsAndValueMatchHighPrecisionReferences) {
  double worstEnd = 0;
  double worstValue = 0;
  std::string worstEndCase;
  std::string worstValueCase;
  for (const HpdReference& r : rows_) {
    const Answer a = solve(entry_, r, kTolerance);
    const double endError = std::max(std::fabs(a.lower - r.lower), std::fabs(a.upper - r.upper));
    const double valueError = std::fabs(a.value - r.value);
    EXPECT_LE(endError, kEndTolerances * kTolerance)
        << describe(r) << ": ends " << a.lower << ", " << a.upper;
    EXPECT_LE(valueError, kValueTolerances * kTolerance) << describe(r) << ": value " << a.value;
    if (!(endError <= worstEnd)) {
      worstEnd = endError;
      worstEndCase = describe(r);
    }
    if (!(valueError <= worstValue)) {
      worstValue = valueError;
      worstValueCase = describe(r);
    }
  }
  RecordProperty("worst_end_error", std::to_string(worstEnd));
  RecordProperty("worst_value_error", std::to_string(worstValue));
  std::printf(
      "%s over %zu reference rows at tolerance 1e-10: worst end error %.3g (%s), "
      "worst value error %.3g (%s)\n",
      GetParam().c_str(), rows_.size(), worstEnd, worstEndCase.c_str(), worstValue,
      worstValueCase.c_str());
}

TEST_P(ReferenceTest, EndsHaveEqualDensityAndTheWorkingLevel) {
  // Identities that hold for any correct answer, checked with the host's density and
  // distribution function rather than the search's own quantities. Equal density is
  // measured as the distance from the lower end to the root of the log-density gap h,
  // estimated as |h / h'| with the analytic derivative; it is meaningful where both ends lie
  // well inside (0, 1), so rows with an end within 1e-6 of 0 or 1 are left to the test above.
  for (const HpdReference& r : rows_) {
    const Answer s = solve(entry_, r, kTolerance);
    const double a = r.alpha, b = r.beta;
    const bool uShaped = a < 1;
    const double w = uShaped ? 1 - r.level : r.level;
    const double x = s.lower, u = s.upper;
    if (r.lengthMode) {
      EXPECT_NEAR(u - x, w, 2 * kTolerance) << describe(r);
    } else {
      const double content = host::pbeta(u, a, b, 1, 0) - host::pbeta(x, a, b, 1, 0);
      const double density = host::dbeta(x, a, b, 0) + host::dbeta(u, a, b, 0);
      EXPECT_NEAR(content, w, 2 * kTolerance * (1 + density)) << describe(r);
    }
    if (r.lower < 1e-6 || r.upper > 1 - 1e-6) {
      continue;
    }
    const double gap = host::dbeta(x, a, b, 1) - host::dbeta(u, a, b, 1);
    auto logSlope = [&](double t) { return (a - 1) / t - (b - 1) / (1 - t); };
    const double dudx =
        r.lengthMode ? 1.0 : std::exp(host::dbeta(x, a, b, 1) - host::dbeta(u, a, b, 1));
    const double derivative = logSlope(x) - logSlope(u) * dudx;
    EXPECT_LE(std::fabs(gap / derivative), 2 * kTolerance) << describe(r);
  }
}

TEST_P(ReferenceTest, PairsWhereAPlainNewtonSearchFails) {
  // Each pattern with the pairs that show it; the answer must still match the reference to
  // the accuracy the tolerance asks for.
  struct Case {
    const char* pattern;
    double a, b;
    bool lengthMode;
    double level, tol;
  };
  const Case cases[] = {
      {"ends e^hundreds below the mode: Newton crawls for 1e5 passes", 1e5, 3e5, true, 0.7, 1e-10},
      {"coarse tolerance: the step test passes at plainly wrong ends", 1e5, 3e5, true, 0.5, 1e-3},
      {"coarse tolerance: the step test passes at plainly wrong ends", 300, 1000, true, 0.5, 1e-3},
      {"coarse tolerance: the step test passes at plainly wrong ends", 30, 3000, true, 0.1, 1e-3},
      {"true lower end below the smallest double", 2, 1e6, true, 0.01, 1e-10},
      {"true upper end within an ulp of 1", 1e6, 2, true, 0.01, 1e-10},
      {"true lower end far below the tolerance", 1.0001, 30, true, 0.3, 1e-10},
      {"U-shaped, true lower end far below the tolerance", 0.9, 0.1, true, 0.01, 1e-10},
      {"NaN Newton point once the upper end rounds to 1", 0.05, 0.05, false, 0.5, 1e-10},
      {"U-shaped, true upper end within 1e-25 of 1", 0.05, 0.9999, false, 0.9, 1e-10},
      {"unequal small U shapes", 0.9, 0.1, false, 0.5, 1e-10},
      {"skewed pair in probability mode: first logit step makes the gap negative", 2, 1800, false,
       0.5, 1e-10},
      {"skewed pair in probability mode: first logit step makes the gap negative", 3, 1e5, false,
       0.5, 1e-10},
  };
  for (const Case& c : cases) {
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const HpdReference& r) {
      return r.alpha == c.a && r.beta == c.b && r.lengthMode == c.lengthMode && r.level == c.level;
    });
    ASSERT_NE(row, rows_.end()) << "no reference row for " << c.pattern;
    const Answer s = solve(entry_, *row, c.tol);
    EXPECT_NEAR(s.lower, row->lower, kEndTolerances * c.tol) << c.pattern << ": " << describe(*row);
    EXPECT_NEAR(s.upper, row->upper, kEndTolerances * c.tol) << c.pattern << ": " << describe(*row);
    EXPECT_NEAR(s.value, row->value, kValueTolerances * c.tol)
        << c.pattern << ": " << describe(*row);
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ReferenceTest, ::testing::Values("Quenor", "Lirbanet"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace betaplan
