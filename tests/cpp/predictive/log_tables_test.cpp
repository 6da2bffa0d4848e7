// Scratch tables: overflow-safe sizes and the answer when they cannot be allocated.
#include "predictive/log_tables.h"

#include "predictive/limits.h"
#include "predictive/predictive_distribution.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(LogTables, LengthIsComputedWithoutIntOverflow) {
  EXPECT_EQ(betaplan::tableLength(0), 1u);
  // INT_MAX + 1 overflows in int, so the length must be widened to size_t before the one is added.
  EXPECT_EQ(betaplan::tableLength(INT_MAX), static_cast<std::size_t>(INT_MAX) + 1);
}

TEST(LogTables, ALengthWhoseByteCountWouldWrapIsNotAllocated) {
  // With eight-byte entries this length needs about twice the bytes a size_t can count, so the
  // product would wrap.
  const betaplan::LogTables tables(static_cast<std::size_t>(-1) / 4, std::malloc);
  EXPECT_FALSE(tables.allocated());
}

// Allocates normally until the allocation numbered failAt (1-based) of the call, which fails.
int gAllocations = 0;
// Zero means no failure, because the counter is already at least 1 when compared.
int gFailAt = 0;
void* failingAllocate(std::size_t bytes) {
  ++gAllocations;
  return gAllocations == gFailAt ? nullptr : std::malloc(bytes);
}

TEST(LogTables, FailedAllocationOfAnyTableGivesNaNInEveryEntryAndNothingBeyond) {
  const double alpha[3] = {2, 90, 95};
  const double beta[3] = {18, 10, 5};
  const int n = 25;
  // Each of the first five allocations fails in turn; a call making fewer would return finite
  // entries and fail the NaN check.
  for (int failAt = 1; failAt <= 5; ++failAt) {
    gAllocations = 0;
    gFailAt = failAt;
    // One entry more than the n + 1 = 26 results, kept at 0 to reveal a write past entry n.
    std::vector<double> p(n + 2, 0.0);
    betaplan::predictiveDistribution(n, alpha, beta, p.data(), failingAllocate);
    for (int j = 0; j <= n; ++j) {
      ASSERT_TRUE(std::isnan(p[j])) << "table " << failAt << " failed, entry " << j;
    }
    EXPECT_EQ(p[n + 1], 0.0) << "wrote beyond entry n";
  }
}

TEST(LogTables, RefusedSampleSizeTakesNoScratchMemory) {
  const double alpha[3] = {1, 1, 1};
  const double beta[3] = {1, 1, 1};
  const int n = betaplan::predictive::kMaxSampleSize + 1;
  std::vector<double> p(2, 0.0);
  gAllocations = 0;
  gFailAt = 0;
  betaplan::predictiveDistribution(n, alpha, beta, p.data(), failingAllocate);
  // The allocator would have succeeded here, so only its counter can show that the size was
  // refused before any table was requested.
  EXPECT_EQ(gAllocations, 0);
  EXPECT_TRUE(std::isnan(p[0]));
  EXPECT_EQ(p[1], 0.0);
}

}  // namespace
