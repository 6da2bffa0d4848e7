// Calls that run at the same time on distinct storage give the doubles of serial calls: the
// libraries keep no state between calls and share none between threads. Every export of the
// four libraries is called, from 16 threads, on a mix of cases that takes each through its
// iterations, safeguards and (for the interval entry point) the level storage of U-shaped
// pairs; each thread owns its arrays and its level storage.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using betaplan::testing::bitsOf;
using betaplan::testing::IntervalEntry;
using betaplan::testing::LoadedLibrary;

constexpr int kThreads = 16;
constexpr int kRounds = 40;

// One call of an export on storage it owns, returning every double it produced (results,
// the level storage after the call, output arguments) as bits.
using Call = std::function<std::vector<std::uint64_t>()>;

std::vector<std::uint64_t> bitsOfAll(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (double v : values) {
    bits.push_back(bitsOf(v));
  }
  return bits;
}

void addIntervalCalls(const LoadedLibrary& library, std::vector<Call>& calls) {
  const auto entry = library.symbol<IntervalEntry>("Quenor");
  ASSERT_NE(entry, nullptr) << library.path();
  // Unimodal, U-shaped (level storage written and complemented back), monotone and flat pairs
  // in one batch, in both modes and both output forms.
  const std::vector<double> alpha = {2.5, 0.4, 1.0, 0.7, 30.0, 1.0, 0.05};
  const std::vector<double> beta = {7.0, 0.6, 3.0, 1.0, 4.0, 1.0, 0.9};
  for (int lengthMode : {0, 1}) {
    for (int wantEnds : {0, 1}) {
      calls.push_back([=] {
        const int count = static_cast<int>(alpha.size());
        double level = lengthMode ? 0.3 : 0.9;
        const double tolerance = 1e-10;
        std::vector<double> result(alpha.size() * 2, -1.0);
        entry(&lengthMode, &level, &count, alpha.data(), beta.data(), &tolerance, &wantEnds,
              result.data());
        result.push_back(level);
        return bitsOfAll(result);
      });
    }
  }
}

std::vector<Call> allCalls(const LoadedLibrary& quenor, const LoadedLibrary& lirbanet,
                           const LoadedLibrary& vantrel, const LoadedLibrary& dorvane) {
  std::vector<Call> calls;
  addIntervalCalls(quenor, calls);
  addIntervalCalls(lirbanet, calls);

  const auto normaliser = quenor.symbol<double (*)(double, double)>("dbetaLogNormalizingConstant");
  const auto maxOf = quenor.symbol<double (*)(int, const double*)>("Max");
  const auto slope =
      quenor.symbol<void (*)(double, double, double, double, int, double*, double*)>("dbetaPrime");
  const auto change =
      quenor.symbol<double (*)(double, int, double, double, double, double)>("NewtonRaphsonChange");
  const auto invLogit = lirbanet.symbol<double (*)(double)>("InvLogit");
  const auto predictive =
      vantrel.symbol<void (*)(const int*, const double*, const double*, double*)>("Vantrel");
  const auto first =
      dorvane.symbol<double (*)(double, double, double, double)>("BetaParmFromQuantiles");
  const auto second = dorvane.symbol<double (*)(double, double, double, double, double)>(
      "BetaParmBetaFromQ0AndAlpha");
  const auto quantile = dorvane.symbol<double (*)(double, double, double)>("BetaQuantile");
  EXPECT_TRUE(normaliser && maxOf && slope && change && invLogit && predictive && first && second &&
              quantile);
  if (!(normaliser && maxOf && slope && change && invLogit && predictive && first && second &&
        quantile)) {
    return {};
  }

  calls.push_back([=] {
    const double values[] = {0.5, -3.0, 7.25, 2.0};
    const double k = normaliser(2.5, 7.0);
    double s = 0.0;
    double sign = 0.0;
    slope(0.3, 2.5, 7.0, k, 1, &s, &sign);
    return bitsOfAll({k, maxOf(4, values), s, sign, change(0.1, 0, 0.9, 2.5, 7.0, k),
                      change(0.1, 1, 0.2, 2.5, 7.0, k), invLogit(-3.5), invLogit(800.0)});
  });
  for (int n : {0, 12, 40}) {
    calls.push_back([=] {
      const double a[3] = {2.0, 90.0, 95.0};
      const double b[3] = {18.0, 10.0, 5.0};
      std::vector<double> p(static_cast<std::size_t>(n) + 1, 0.0);
      predictive(&n, a, b, p.data());
      return bitsOfAll(p);
    });
  }
  calls.push_back([=] {
    // Extreme shapes take the rising-factorial tables.
    const int n = 30;
    const double a[3] = {1e15, 1e-16, 3.0};
    const double b[3] = {3e15, 1e-16, 2.2250738585072014e-308};
    std::vector<double> p(n + 1, 0.0);
    predictive(&n, a, b, p.data());
    return bitsOfAll(p);
  });
  // Newton answers, safeguard answers (a J-shaped belief) and refusals.
  const double statements[][4] = {{0.05, 0.30, 0.05, 0.95},
                                  {0.9, 0.99, 0.05, 0.95},
                                  {0.34, 0.88, 0.05, 0.5},
                                  {0.499999, 0.500001, 0.05, 0.95},
                                  {0.3, 0.3, 0.2, 0.7}};
  for (const auto& q : statements) {
    calls.push_back([=] {
      const double alphaFit = first(q[0], q[1], q[2], q[3]);
      return bitsOfAll(
          {alphaFit, second(q[0], q[1], q[2], q[3], alphaFit), quantile(q[2], 2.0, 5.0)});
    });
  }
  return calls;
}

TEST(ConcurrentCalls, SixteenThreadsOnDistinctStorageGiveTheSerialDoubles) {
  const LoadedLibrary quenor("Quenor");
  const LoadedLibrary lirbanet("Lirbanet");
  const LoadedLibrary vantrel("vantrel");
  const LoadedLibrary dorvane("Dorvane");
  ASSERT_TRUE(quenor.loaded() && lirbanet.loaded() && vantrel.loaded() && dorvane.loaded());
  const std::vector<Call> calls = allCalls(quenor, lirbanet, vantrel, dorvane);
  ASSERT_GE(calls.size(), 15u);

  std::vector<std::vector<std::uint64_t>> serial;
  for (const Call& call : calls) {
    serial.push_back(call());
  }
  // Each thread starts at a different case so that different exports overlap in time.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
          const std::size_t c = (i + static_cast<std::size_t>(t)) % calls.size();
          if (calls[c]() != serial[c]) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  }
}

}  // namespace
