// Newton-Raphson change of the lower end, through the exported function.
#include <gtest/gtest.h>

#include <cmath>

#include "Quenor.h"
#include "host/rmath_host.h"

namespace betaplan {
namespace {

double change(double lower, int lengthMode, double level, double a, double b) {
  return NewtonRaphsonChange(lower, lengthMode, level, a, b, dbetaLogNormalizingConstant(a, b));
}

TEST(NewtonChange, KnownValues) {
  struct Case {
    double lower;
    int lengthMode;
    double level, a, b, expected, tolerance;
  };
  const double q025 = host::qbeta(0.025, 5, 5, 1, 0);
  const Case cases[] = {
      {0.2, 1, 0.5, 2.5, 4, -0.1012987, 5e-8},
      {0.25, 1, 0.5, 5, 5, 0.0, 1e-15},  // the root, by symmetry
      {0.2, 1, 0.5, 5, 5, 0.0523146, 5e-8},
      {0.25, 1, 0.5, 0.5, 0.5, 0.0, 1e-15},
      {0.2, 1, 0.5, 0.5, 0.5, 0.0469749, 5e-8},  // f(0.2) > f(0.7): the root lies above
      // Densities about e^-668 and e^-1551 at the ends: the second is far below the
      // smallest double, the change is still finite.
      {0.05, 1, 0.9, 500, 800, -1.094218e-4, 5e-11},
      {0.1, 0, 0.8, 2, 3, 0.00604100, 5e-9},
      {0.1, 0, 0.9, 2.5, 4, -0.00967818, 5e-9},
      {q025, 0, 0.95, 5, 5, 0.0, 1e-12},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(change(c.lower, c.lengthMode, c.level, c.a, c.b), c.expected, c.tolerance)
        << "Beta(" << c.a << ", " << c.b << "), lower " << c.lower << ", mode " << c.lengthMode;
  }
}

TEST(NewtonChange, EqualsMinusGOverGPrimeComputedPlainly) {
  // Where densities and slopes fit in doubles, -g/g' evaluated directly must agree.
  auto plain = [](double x, int lengthMode, double level, double a, double b) {
    const double u =
        lengthMode != 0 ? x + level : host::qbeta(host::pbeta(x, a, b, 1, 0) + level, a, b, 1, 0);
    const double fx = host::dbeta(x, a, b, 0);
    const double fu = host::dbeta(u, a, b, 0);
    const double slopeX = fx * ((a - 1) / x - (b - 1) / (1 - x));
    const double slopeU = fu * ((a - 1) / u - (b - 1) / (1 - u));
    const double dudx = lengthMode != 0 ? 1.0 : fx / fu;
    return -(fx - fu) / (slopeX - slopeU * dudx);
  };
  const double cases[][5] = {{0.1, 1, 0.3, 3, 5},     {0.3, 0, 0.5, 3, 5},
                             {0.05, 0, 0.9, 2, 8},    {0.2, 1, 0.6, 0.5, 0.7},
                             {0.1, 0, 0.2, 0.5, 0.7}, {0.4, 1, 0.05, 30, 40}};
  for (const auto& c : cases) {
    const int mode = static_cast<int>(c[1]);
    const double expected = plain(c[0], mode, c[2], c[3], c[4]);
    EXPECT_NEAR(change(c[0], mode, c[2], c[3], c[4]), expected, 1e-11 * std::fabs(expected))
        << "Beta(" << c[3] << ", " << c[4] << ")";
  }
}

TEST(NewtonChange, AnyNonzeroLengthModeMeansLength) {
  EXPECT_EQ(change(0.2, 7, 0.5, 2.5, 4), change(0.2, 1, 0.5, 2.5, 4));
  EXPECT_EQ(change(0.2, -3, 0.5, 2.5, 4), change(0.2, 1, 0.5, 2.5, 4));
}

}  // namespace
}  // namespace betaplan
