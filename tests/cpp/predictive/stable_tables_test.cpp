// The rising-factorial tables on their own, at every reference set: the calls use them only
// at extreme shapes, so here they also answer the ordinary sets, where a fault in them would
// not show through Vantrel.
#include "predictive/stable_tables.h"

#include "predictive/log_tables.h"
#include "predictive/triple_sum.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using betaplan::testing::parseDouble;

struct Set {
  int n = 0;
  double alpha[3] = {};
  double beta[3] = {};
  std::vector<double> exact;
};

TEST(StableTables, GiveTheExactDistributionAtEveryReferenceSet) {
  std::map<std::string, Set> sets;
  for (const auto& f : betaplan::testing::readDataTable("predictive_exact.csv")) {
    Set& s = sets[f.at(0) + " n=" + f.at(1)];
    s.n = std::stoi(f.at(1));
    for (int i = 0; i < 3; ++i) {
      s.alpha[i] = parseDouble(f.at(2 + 2 * i));
      s.beta[i] = parseDouble(f.at(3 + 2 * i));
    }
    s.exact.push_back(parseDouble(f.at(9)));
  }
  ASSERT_GE(sets.size(), 40u) << "reference table missing or truncated";
  double worst = 0.0;
  for (const auto& [name, s] : sets) {
    const betaplan::LogTables tables(betaplan::tableLength(s.n), std::malloc);
    ASSERT_TRUE(tables.allocated());
    double logConstant = 0.0;
    ASSERT_TRUE(betaplan::fillStableTables(s.n, s.alpha, s.beta, tables, &logConstant)) << name;
    std::vector<double> p(s.exact.size(), 0.0);
    betaplan::accumulatePredictive(static_cast<std::size_t>(s.n), tables, logConstant, p.data());
    for (std::size_t j = 0; j < p.size(); ++j) {
      if (s.exact[j] > 1e-290) {
        const double error = std::fabs(p[j] - s.exact[j]) / s.exact[j];
        worst = std::max(worst, error);
        // Compensated sums of logs of ratios formed to a few eps: measured 5e-14 at worst.
        EXPECT_LE(error, 1e-12) << name << " j=" << j;
      } else {
        EXPECT_LE(std::fabs(p[j] - s.exact[j]), 1e-300) << name << " j=" << j;
      }
    }
  }
  RecordProperty("worst_relative_error", std::to_string(worst));
}

}  // namespace
