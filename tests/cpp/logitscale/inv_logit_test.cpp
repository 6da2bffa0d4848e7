// The saturating logistic transform, through the library's exported InvLogit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_support.h"

namespace betaplan {
namespace {

using InvLogitFn = double (*)(double);

// GoogleTest builds a new fixture for each test, so every test looks the symbol up again before
// its first call.
class LirbanetInvLogit : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here is fatal: the test body is skipped, so a null pointer is never called.
    ASSERT_TRUE(library_.loaded()) << library_.path();
    invLogit_ = library_.symbol<InvLogitFn>("InvLogit");
    ASSERT_NE(invLogit_, nullptr);
  }
  testing::LoadedLibrary library_{"Lirbanet"};
  InvLogitFn invLogit_ = nullptr;
};

TEST_F(LirbanetInvLogit, ThresholdsAreStrictAndSaturateExactly) {
  // 30 and -30 still go through 1 / (exp(-x) + 1); the next doubles beyond them saturate.
  EXPECT_EQ(invLogit_(30), 0.9999999999999065);
  EXPECT_DOUBLE_EQ(invLogit_(-30), 9.357622968839299e-14);
  // One ulp above 30 is about 3.6e-15 away, where the formula would still give
  // 0.99999999999990652, so exactly 1.0 shows the cut-off.
  EXPECT_EQ(invLogit_(std::nextafter(30.0, 31.0)), 1.0);
  EXPECT_EQ(invLogit_(std::nextafter(-30.0, -31.0)), 0.0);
  EXPECT_EQ(invLogit_(1e308), 1.0);
  EXPECT_EQ(invLogit_(-1e308), 0.0);
  EXPECT_EQ(invLogit_(INFINITY), 1.0);
  // Comparing bits also rejects -0.0, which EXPECT_EQ on doubles would accept.
  EXPECT_EQ(testing::bitsOf(invLogit_(-INFINITY)), testing::bitsOf(0.0));
  EXPECT_TRUE(std::isnan(invLogit_(std::numeric_limits<double>::quiet_NaN())));
}

TEST_F(LirbanetInvLogit, IsTheLogisticFunctionBetweenTheThresholds) {
  EXPECT_EQ(invLogit_(0), 0.5);
  // Independent values: logistic(x) = (1 + tanh(x / 2)) / 2, and logistic(ln 3) = 3 / 4.
  for (double x : {-29.5, -7.25, -1.0, 1e-9, 0.3, 2.0, 13.0, 29.99}) {
    EXPECT_NEAR(invLogit_(x), (1 + std::tanh(x / 2)) / 2, 2e-16) << "x = " << x;
    // Near 1 this tolerance admits 1 - 2^-53 (1.1e-16 off) but not 1 + 2^-52 (2.2e-16 off).
    EXPECT_NEAR(invLogit_(x) + invLogit_(-x), 1.0, 2e-16) << "x = " << x;
  }
  EXPECT_NEAR(invLogit_(std::log(3.0)), 0.75, 2e-16);
}

}  // namespace
}  // namespace betaplan
