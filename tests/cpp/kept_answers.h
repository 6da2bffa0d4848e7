// A check shared by both engines' tests: the right answers of an engine's iteration come back
// from its safeguarded search bit for bit.
#ifndef BETAPLAN_TESTS_KEPT_ANSWERS_H
#define BETAPLAN_TESTS_KEPT_ANSWERS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "common/interval_types.h"
#include "common/pair_results.h"
#include "common/safeguarded_search.h"
#include "test_support.h"

namespace betaplan::testing {

// Right answers of the iteration that a check by fixed probes used to replace; each row of
// the broad reference table on these patterns whose converged answer is right (ends within
// one tolerance, one value within ten) must come back bit for bit.
struct KeptPattern {
  const char* pattern;
  double a, b;
  bool lengthMode;
  double tol;
};

inline void expectRightAnswersKept(const KeptPattern* patterns, std::size_t count,
                                   SearchOutcome (*iterate)(const PairSearch&),
                                   Ends (*run)(double, double, int, double*, double)) {
  const auto rows = readHpdReference("hpd_broad_reference.csv");
  ASSERT_GT(rows.size(), 1000u) << "broad reference table missing";
  for (std::size_t i = 0; i < count; ++i) {
    const KeptPattern& c = patterns[i];
    int kept = 0;
    for (const auto& r : rows) {
      if (r.alpha != c.a || r.beta != c.b || r.lengthMode != c.lengthMode) {
        continue;
      }
      const int mode = r.lengthMode ? 1 : 0;
      const SearchOutcome own = iterate(pairSearchFor(r.alpha, r.beta, mode, r.level, c.tol));
      double value;
      writeSearchResult(own.ends, r.alpha, r.beta, mode, false, &value);
      const bool right = own.converged && std::fabs(own.ends.lower - r.lower) <= c.tol &&
                         std::fabs(own.ends.upper - r.upper) <= c.tol &&
                         std::fabs(value - r.value) <= 10 * c.tol;
      if (!right) {
        continue;
      }
      double level = r.level;
      const Ends answer = run(r.alpha, r.beta, mode, &level, c.tol);
      EXPECT_EQ(bitsOf(answer.lower), bitsOf(own.ends.lower)) << c.pattern << ": level " << r.level;
      EXPECT_EQ(bitsOf(answer.upper), bitsOf(own.ends.upper)) << c.pattern << ": level " << r.level;
      ++kept;
    }
    EXPECT_GT(kept, 0) << c.pattern << ": no right converged answer to keep";
  }
}

}  // namespace betaplan::testing

#endif
