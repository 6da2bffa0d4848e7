// ALC, ACC and WOC against the high-precision table of tools/gen_sample_size_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "planning/criteria.h"
#include "planning/imperfect_test.h"
#include "planning/perfect_test.h"
#include "test_support.h"

namespace betaplan::planning {
namespace {

// One row of the table: the prior shapes as pairs, then the request (level, width, worst), then
// the expected criteria. Both tests read the same rows, and perfect() decides which of them checks
// a row.
struct CriteriaReference {
  std::string scenario;
  int n;
  double prevalence[2], sensitivity[2], specificity[2];
  double level, width, worst;
  double alc, acc, woc;
  // A Beta shape is positive, so a first sensitivity shape of 0 can mark a row that has no test
  // priors.
  bool perfect() const { return sensitivity[0] == 0; }
};

std::vector<CriteriaReference> readCriteriaReference() {
  std::vector<CriteriaReference> rows;
  for (const auto& f : betaplan::testing::readDataTable("sample_size_criteria.csv")) {
    // A full row has 1 name, 1 size, 6 shapes, 3 request values and 3 results, 14 in all. Other
    // rows are dropped silently, which is why the tests count what they checked.
    if (f.size() != 14) {
      continue;
    }
    using betaplan::testing::parseDouble;
    // The braces fill the members in declaration order, so reordering the doubles in the struct
    // would still compile but mix up the columns.
    rows.push_back({f[0],
                    std::stoi(f[1]),
                    {parseDouble(f[2]), parseDouble(f[3])},
                    {parseDouble(f[4]), parseDouble(f[5])},
                    {parseDouble(f[6]), parseDouble(f[7])},
                    parseDouble(f[8]),
                    parseDouble(f[9]),
                    parseDouble(f[10]),
                    parseDouble(f[11]),
                    parseDouble(f[12]),
                    parseDouble(f[13])});
  }
  return rows;
}

// Relative 1e-8: each len(t) and cov(t) comes from a search run to 1e-10, and the skipped
// mass is at most 1e-12 of values of order 0.1 .. 1.
void expectCriteria(const CriteriaValues& got, const CriteriaReference& r) {
  std::ostringstream where;
  where << r.scenario << ", n = " << r.n << ", level = " << r.level << ", width = " << r.width
        << ", worst = " << r.worst;
  // The tolerance scales with the reference: an ALC of 0.2 is held to 2e-9. A NaN on either side
  // fails.
  EXPECT_NEAR(got.alc, r.alc, 1e-8 * r.alc) << where.str();
  EXPECT_NEAR(got.acc, r.acc, 1e-8 * r.acc) << where.str();
  // A NaN in the table means there is no WOC to compare with; EXPECT_NEAR against it could never
  // pass.
  if (!std::isnan(r.woc)) {
    EXPECT_NEAR(got.woc, r.woc, 1e-8 * r.woc) << where.str();
  }
}

CriteriaRequest requestOf(const CriteriaReference& r) {
  // Fields not set here keep their defaults, so ALC, ACC and WOC are computed under the same
  // request settings in both tests.
  CriteriaRequest request;
  request.level = r.level;
  request.width = r.width;
  request.worst = r.worst;
  return request;
}

TEST(CriteriaReference, PerfectTest) {
  const std::vector<CriteriaReference> rows = readCriteriaReference();
  int checked = 0;
  for (const CriteriaReference& r : rows) {
    if (!r.perfect()) {
      continue;
    }
    expectCriteria(perfectTestCriteria(r.n, r.prevalence[0], r.prevalence[1], requestOf(r)), r);
    ++checked;
  }
  // Without this count a table with no matching rows would pass, as the loop would compare
  // nothing.
  EXPECT_GT(checked, 0) << "no perfect-test rows in sample_size_criteria.csv";
}

TEST(CriteriaReference, ImperfectTest) {
  const std::vector<CriteriaReference> rows = readCriteriaReference();
  int checked = 0;
  for (const CriteriaReference& r : rows) {
    if (r.perfect()) {
      continue;
    }
    const posterior::StudyModel model{r.n,
                                      {r.prevalence[0], r.prevalence[1]},
                                      false,
                                      {r.sensitivity[0], r.sensitivity[1]},
                                      {r.specificity[0], r.specificity[1]}};
    expectCriteria(imperfectTestCriteria(model, requestOf(r)), r);
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no imperfect-test rows in sample_size_criteria.csv";
}

// A perfect test is the imperfect model's limit Se = Sp = 1; a test known to be almost
// perfect gives almost the same criteria.
TEST(ImperfectTestCriteria, NearlyPerfectTestApproachesThePerfectOne) {
  const CriteriaRequest request;
  const CriteriaValues perfect = perfectTestCriteria(30, 2.0, 8.0, request);
  // Beta(1e6, 1) has mean 1e6 / (1e6 + 1), about 1e-6 short of 1, so among 30 subjects some 3e-5
  // wrong results are expected, well inside the 1e-3 tolerances.
  const posterior::StudyModel model{30, {2.0, 8.0}, false, {1e6, 1.0}, {1e6, 1.0}};
  const CriteriaValues nearly = imperfectTestCriteria(model, request);
  EXPECT_NEAR(nearly.alc, perfect.alc, 1e-3);
  EXPECT_NEAR(nearly.acc, perfect.acc, 1e-3);
}

}  // namespace
}  // namespace betaplan::planning
