// Highest-density sets of the posterior mixture against 30-digit references.
#include "posterior/density_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/rmath_host.h"
#include "posterior_reference.h"

namespace {

using namespace betaplan::posterior;
using betaplan::testing::parseDouble;
using betaplan::testing::readCase;
using betaplan::testing::readDataTable;

// Ends within 1e-9 and content within 1e-10 of the references; the searches stop at a
// content within 1e-13, which moves an end by 1e-13 / f(end).
TEST(DensitySet, MatchesTheReferenceSets) {
  const auto rows = readDataTable("posterior_sets.csv");
  ASSERT_FALSE(rows.empty()) << "tests/cpp/data/posterior_sets.csv is missing";
  for (const auto& f : rows) {
    ASSERT_EQ(f.size(), 18u);
    const auto c = readCase(f);
    const bool byLength = f[9] == "length";
    const double level = parseDouble(f[10]);
    const std::size_t pieces = std::stoul(f[11]);
    const BetaMixture m = BetaMixture::posterior(c.model, c.positives);
    const DensitySet set = byLength ? bestSetOfLength(m, level) : highestDensitySet(m, level);
    const std::string what = c.name + " " + f[9] + " " + f[10];
    ASSERT_EQ(set.status, Status::converged) << what;
    ASSERT_EQ(set.pieces.size(), pieces) << what;
    for (std::size_t i = 0; i < pieces && i < 2; ++i) {
      EXPECT_NEAR(set.pieces[i].lower, parseDouble(f[12 + 2 * i]), 1e-9) << what << " piece " << i;
      EXPECT_NEAR(set.pieces[i].upper, parseDouble(f[13 + 2 * i]), 1e-9) << what << " piece " << i;
    }
    EXPECT_NEAR(set.length, parseDouble(f[16]), 1e-9) << what;
    EXPECT_NEAR(set.content, parseDouble(f[17]), 1e-10) << what;
  }
}

TEST(DensitySet, InnerEndsHaveEqualDensity) {
  const StudyModel model{300, {0.25, 3.0}, false, {80.0, 20.0}, {92.0, 8.0}};
  const BetaMixture m = BetaMixture::posterior(model, 24);
  for (double content : {0.5, 0.8, 0.95, 0.99}) {
    const DensitySet set = highestDensitySet(m, content);
    ASSERT_EQ(set.status, Status::converged) << content;
    for (const betaplan::Ends& piece : set.pieces) {
      for (double x : {piece.lower, piece.upper}) {
        if (x > 0.0 && x < 1.0) {
          EXPECT_NEAR(m.density(x) / set.densityLevel, 1.0, 1e-9) << content << " at " << x;
        }
      }
    }
    EXPECT_NEAR(set.content, content, 1e-12);
  }
}

TEST(DensitySet, ASingleBetaAgreesWithItsClosedFormsAndBadLevelsAreRefused) {
  // Perfect test, t = 0, flat prior: Beta(1, 81), the set [0, 1 - 0.05^(1/81)].
  const BetaMixture none = BetaMixture::posterior({80, {1.0, 1.0}, true, {1, 1}, {1, 1}}, 0);
  const DensitySet set = highestDensitySet(none, 0.95);
  ASSERT_EQ(set.pieces.size(), 1u);
  EXPECT_EQ(set.pieces[0].lower, 0.0);
  EXPECT_NEAR(set.pieces[0].upper, 1.0 - std::pow(0.05, 1.0 / 81.0), 1e-12);
  // The prior alone, flat: the centred interval.
  const BetaMixture flat({1.0, 1.0}, 0, {1.0});
  const DensitySet centred = highestDensitySet(flat, 0.9);
  EXPECT_DOUBLE_EQ(centred.pieces[0].lower, 0.05);
  EXPECT_DOUBLE_EQ(centred.pieces[0].upper, 0.95);
  for (double bad : {0.0, 1.0, -0.5, std::nan("")}) {
    EXPECT_EQ(highestDensitySet(none, bad).status, Status::invalid) << bad;
    EXPECT_EQ(bestSetOfLength(none, bad).status, Status::invalid) << bad;
  }
}

}  // namespace

namespace {

// Studies whose sets once went wrong: an end search whose geometric split rounded onto 1
// (poor test, n = 12); a spike at 1 narrower than the doubles there, whose unresolvable end
// stalled the level search (shape2 < 1, n = 361); a shallow minimum and maximum between two
// component means near 0, missed by the scan (n = 5).
struct Regression {
  const char* what;
  StudyModel model;
  int positives;
};

const Regression kRegressions[] = {
    {"split onto 1", {12, {1.0, 1.0}, false, {3.0, 2.0}, {4.0, 1.0}}, 5},
    {"unresolvable spike at 1",
     {361, {0.146403, 0.708459}, false, {252.417, 36.5246}, {473.284, 343.336}},
     164},
    {"turning points between means",
     {5, {0.081078, 40.5106}, false, {204.266, 3.39342}, {366.936, 0.87579}},
     2},
    {"turning points between means, second prior",
     {5, {0.197927, 4.90849}, false, {19.1276, 1.24559}, {274.177, 7.06637}},
     2},
};

TEST(DensitySet, RegressionsReachTheirContent) {
  for (const Regression& r : kRegressions) {
    const BetaMixture m = BetaMixture::posterior(r.model, r.positives);
    for (double content : {0.5, 0.95}) {
      const DensitySet set = highestDensitySet(m, content);
      EXPECT_EQ(set.status, Status::converged) << r.what << " " << content;
      EXPECT_NEAR(set.content, content, 1e-12) << r.what << " " << content;
    }
  }
}

// Random studies with shapes from 0.05 to 50 (prevalence) and 0.5 to 500 (test priors), n to
// 1500: a set that converges has its content within 1e-10 and recomputed from its ends, and
// its inner ends away from 0 and 1 at one density. The generator is spelled out so that the
// cases are the same on every platform.
TEST(DensitySet, RandomStudiesKeepTheSetIdentities) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto uniform = [&state]() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) * 0x1p-53;
  };
  auto shape = [&](double lo, double hi) {
    return std::exp(std::log(lo) + uniform() * (std::log(hi) - std::log(lo)));
  };
  int converged = 0;
  for (int i = 0; i < 400; ++i) {
    StudyModel model{static_cast<int>(shape(1.0, 1500.0)),
                     {shape(0.05, 50), shape(0.05, 50)},
                     false,
                     {shape(0.5, 500), shape(0.5, 500)},
                     {shape(0.5, 500), shape(0.5, 500)}};
    const int positives = std::min(model.n, static_cast<int>(uniform() * (model.n + 1)));
    const BetaMixture m = BetaMixture::posterior(model, positives);
    const double content = uniform() < 0.5 ? 0.5 : 0.95;
    const DensitySet set = highestDensitySet(m, content);
    ASSERT_NE(set.status, Status::invalid) << i;
    if (set.status != Status::converged) {
      continue;  // reported: the doubles near a spike at 1 cannot resolve the content
    }
    ++converged;
    double recomputed = 0.0;
    for (const betaplan::Ends& piece : set.pieces) {
      recomputed += m.cdf(piece.upper) - m.cdf(piece.lower);
      for (double x : {piece.lower, piece.upper}) {
        if (x > 1e-12 && x < 1.0 - 1e-12) {
          EXPECT_NEAR(m.density(x) / set.densityLevel, 1.0, 1e-4) << "study " << i << " at " << x;
        }
      }
    }
    EXPECT_NEAR(set.content, content, 1e-10) << "study " << i;
    EXPECT_NEAR(recomputed, set.content, 1e-12) << "study " << i;
  }
  EXPECT_GT(converged, 380);
}

}  // namespace

namespace {

using namespace betaplan::posterior;

// Valid studies whose set was once missing: concentrated posteriors whose peak the scan over
// [0, 1] stepped over (flat prior at n = 10000, priors with shape sums of 1e4 and more), a
// spike at 1 at a small content, and a set of a given length whose ends lie where the density
// underflows a double.
struct SetCase {
  const char* what;
  StudyModel model;
  int positives;
  double level;
  bool byLength;
};

const SetCase kSetCases[] = {
    {"flat prior, 5000 of 10000", {10000, {1.0, 1.0}, true, {1, 1}, {1, 1}}, 5000, 0.95, false},
    {"prior (5000, 10000), 0 of 10", {10, {5000.0, 10000.0}, true, {1, 1}, {1, 1}}, 0, 0.95, false},
    {"prior (3130, 6260), 3 of 10", {10, {3130.0, 6260.0}, true, {1, 1}, {1, 1}}, 3, 0.9, false},
    {"prior (3130, 6260), imperfect test",
     {10, {3130.0, 6260.0}, false, {90.0, 10.0}, {95.0, 5.0}},
     3,
     0.95,
     false},
    {"shape sum 1e10", {10, {3e9, 7e9}, true, {1, 1}, {1, 1}}, 5, 0.95, false},
    {"shape sum 1e10, length", {10, {3e9, 7e9}, true, {1, 1}, {1, 1}}, 5, 1e-4, true},
    {"spike at 1, content 0.01",
     {92, {47.6, 0.05}, false, {45.0, 5.0}, {95.0, 5.0}},
     0,
     0.01,
     false},
    {"spike at 1, content 0.5", {92, {47.6, 0.05}, false, {45.0, 5.0}, {95.0, 5.0}}, 0, 0.5, false},
    {"length with underflowing ends",
     {116, {227.0, 0.7788}, true, {1, 1}, {1, 1}},
     31,
     0.7676,
     true},
    {"length 0.99 of a concentrated posterior",
     {10000, {1.0, 1.0}, true, {1, 1}, {1, 1}},
     5000,
     0.99,
     true},
};

// Each set has the asked content (or length), its ends in [0, 1] in order, and the same log
// density at every inner end.
TEST(DensitySet, EveryValidStudyGetsItsSet) {
  for (const SetCase& c : kSetCases) {
    const BetaMixture m = BetaMixture::posterior(c.model, c.positives);
    const DensitySet set = c.byLength ? bestSetOfLength(m, c.level) : highestDensitySet(m, c.level);
    ASSERT_EQ(set.status, Status::converged) << c.what;
    ASSERT_FALSE(set.pieces.empty()) << c.what;
    EXPECT_NEAR(c.byLength ? set.length : set.content, c.level, 1e-12) << c.what;
    double last = 0.0;
    for (const betaplan::Ends& piece : set.pieces) {
      EXPECT_LE(last, piece.lower) << c.what;
      EXPECT_LE(piece.lower, piece.upper) << c.what;
      EXPECT_LE(piece.upper, 1.0) << c.what;
      last = piece.upper;
      for (double x : {piece.lower, piece.upper}) {
        if (x > 0.0 && x < 1.0) {
          EXPECT_NEAR(m.logDensity(x), set.logDensityLevel, 1e-6) << c.what << " at " << x;
        }
      }
    }
  }
}

// One scan serving several requests gives each the set its own search gives, bit for bit,
// whatever was asked before (the spike-at-1 cases are searched reflected); an invalid
// mixture or request is refused as by the functions.
TEST(DensitySet, ASharedScanGivesTheSetsOfSeparateSearches) {
  auto same = [](const DensitySet& a, const DensitySet& b, const char* what, double target) {
    ASSERT_EQ(a.status, b.status) << what << " " << target;
    ASSERT_EQ(a.pieces.size(), b.pieces.size()) << what << " " << target;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
      EXPECT_EQ(a.pieces[i].lower, b.pieces[i].lower) << what << " " << target;
      EXPECT_EQ(a.pieces[i].upper, b.pieces[i].upper) << what << " " << target;
    }
    if (a.status == Status::converged) {
      EXPECT_EQ(a.content, b.content) << what << " " << target;
      EXPECT_EQ(a.logDensityLevel, b.logDensityLevel) << what << " " << target;
    }
  };
  for (const SetCase& c : kSetCases) {
    const BetaMixture m = BetaMixture::posterior(c.model, c.positives);
    const MixtureSetSearch search(m);
    for (double target : {c.level, 0.5, 0.05, c.level}) {
      same(search.bestSetOfLength(target), bestSetOfLength(m, target), c.what, target);
      same(search.highestDensitySet(target), highestDensitySet(m, target), c.what, target);
    }
    EXPECT_EQ(search.highestDensitySet(1.0).status, Status::invalid) << c.what;
    EXPECT_EQ(search.bestSetOfLength(0.0).status, Status::invalid) << c.what;
  }
  const BetaMixture invalid({1.0, 1.0}, 3, {0.5, 0.5});
  EXPECT_EQ(MixtureSetSearch(invalid).highestDensitySet(0.9).status, Status::invalid);
}

// A symmetric Beta's highest-density set is its equal-tailed interval: the concentrated
// posteriors are checked against the host's quantiles.
TEST(DensitySet, ConcentratedSymmetricPosteriorsMatchTheirQuantiles) {
  for (double shape : {5001.0, 5e5, 5e9}) {
    const BetaMixture m({shape, shape}, 0, {1.0});
    const DensitySet set = highestDensitySet(m, 0.95);
    ASSERT_EQ(set.status, Status::converged) << shape;
    ASSERT_EQ(set.pieces.size(), 1u) << shape;
    const double lower = betaplan::host::qbeta(0.025, shape, shape, 1, 0);
    const double sd = std::sqrt(0.25 / (2.0 * shape + 1.0));
    EXPECT_NEAR(set.pieces[0].lower, lower, 1e-9 * sd) << shape;
    EXPECT_NEAR(set.pieces[0].upper, 1.0 - lower, 1e-9 * sd) << shape;
  }
}

// The search sees a density only through SetDensity: a two-peaked density written by hand,
// 0.4 Beta(2, 30) + 0.6 Beta(40, 8), gets a two-piece set of the asked content.
class TwoBetas : public SetDensity {
 public:
  double logDensity(double x) const override { return std::log(density(x)); }
  LogDensityValue logDensityWithSlope(double x) const override {
    const double d1 = 0.4 * betaplan::host::dbeta(x, 2, 30, 0);
    const double d2 = 0.6 * betaplan::host::dbeta(x, 40, 8, 0);
    const double slope = d1 * (1.0 / x - 29.0 / (1.0 - x)) + d2 * (39.0 / x - 7.0 / (1.0 - x));
    return {std::log(d1 + d2), slope / (d1 + d2)};
  }
  double content(double lower, double upper) const override { return cdf(upper) - cdf(lower); }
  double mean() const override { return 0.4 * 2.0 / 32.0 + 0.6 * 40.0 / 48.0; }
  double sd() const override { return 0.38; }

 private:
  static double density(double x) {
    return 0.4 * betaplan::host::dbeta(x, 2, 30, 0) + 0.6 * betaplan::host::dbeta(x, 40, 8, 0);
  }
  static double cdf(double x) {
    return 0.4 * betaplan::host::pbeta(x, 2, 30, 1, 0) +
           0.6 * betaplan::host::pbeta(x, 40, 8, 1, 0);
  }
};

TEST(DensitySet, AnyDensityThroughTheInterface) {
  const TwoBetas f;
  for (double content : {0.8, 0.9, 0.99}) {
    const DensitySet set = highestDensitySet(f, content);
    ASSERT_EQ(set.status, Status::converged) << content;
    EXPECT_EQ(set.pieces.size(), 2u) << content;
    EXPECT_NEAR(set.content, content, 1e-12) << content;
    for (const betaplan::Ends& piece : set.pieces) {
      for (double x : {piece.lower, piece.upper}) {
        EXPECT_NEAR(f.logDensity(x), set.logDensityLevel, 1e-6) << content << " at " << x;
      }
    }
  }
}

}  // namespace

namespace {

// The mixture's tail bound lies above its log density everywhere beyond the point, on both
// sides, for concentrated, two-peaked and spiked posteriors; a spike beyond the point gives
// no bound.
TEST(DensitySet, TheTailBoundLiesAboveTheDensity) {
  struct BoundCase {
    const char* what;
    BetaMixture mixture;
  };
  std::vector<double> twoPeaks(201, 0.0);
  twoPeaks[40] = 0.97;
  twoPeaks[160] = 0.03;
  const BoundCase cases[] = {
      {"good test, 30 of 1000",
       BetaMixture::posterior({1000, {3.5, 17.25}, false, {90, 10}, {95, 5}}, 30)},
      {"good test, 250 of 1000",
       BetaMixture::posterior({1000, {3.5, 17.25}, false, {90, 10}, {95, 5}}, 250)},
      {"two peaks", BetaMixture({1.0, 1.0}, 200, twoPeaks)},
      {"spike prior", BetaMixture::posterior({300, {0.5, 4}, false, {90, 10}, {95, 5}}, 20)},
  };
  for (const BoundCase& c : cases) {
    ASSERT_TRUE(c.mixture.valid()) << c.what;
    const MixtureSetDensity f(c.mixture);
    for (double x0 : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9}) {
      for (bool upper : {false, true}) {
        const double bound = f.logTailBound(x0, upper);
        EXPECT_FALSE(std::isnan(bound)) << c.what << " " << x0;
        double largest = -INFINITY;
        for (int i = 0; i <= 4000; ++i) {
          const double x = upper ? x0 + (1.0 - x0) * i / 4000.0 : x0 * i / 4000.0;
          if (x > 0.0 && x < 1.0) {
            largest = std::max(largest, f.logDensity(x));
          }
        }
        EXPECT_LE(largest, bound) << c.what << " " << x0 << (upper ? " upper" : " lower");
      }
    }
  }
  // Beta(0.5, 4.5) and Beta(4.5, 0.5) components: unbounded at 0 and at 1.
  const BetaMixture spikes({0.5, 0.5}, 4, {0.5, 0.0, 0.0, 0.0, 0.5});
  EXPECT_EQ(MixtureSetDensity(spikes).logTailBound(0.5, false), INFINITY);
  EXPECT_EQ(MixtureSetDensity(spikes).logTailBound(0.5, true), INFINITY);
}

// The bound on a Beta's density at its mode, against the host's density there, over shapes
// from 1 to 1e7.
TEST(DensitySet, TheModeDensityBoundHolds) {
  const double shapes[] = {1.0,  1.0 + 1e-9, 1.001, 1.1, 1.5, 2.0, 3.0, 7.0, 20.0,
                           90.0, 400.0,      3e3,   2e4, 1e5, 6e5, 4e6, 1e7};
  for (double p : shapes) {
    for (double q : shapes) {
      const double mode = p + q > 2.0 ? (p - 1.0) / (p + q - 2.0) : 0.5;
      const double peak = betaplan::host::dbeta(mode, p, q, 0);
      EXPECT_LE(peak, betaModeDensityBound(p, q)) << p << ", " << q;
    }
  }
  EXPECT_EQ(betaModeDensityBound(0.9, 3.0), INFINITY);
}

// A second peak beyond the scan's core (more than 4 sd from the mean, the density still
// falling at the core's last point) that the set needs is found: the core's search cannot
// stand, and the full scan gives both pieces.
TEST(DensitySet, APeakBeyondTheCoreIsFoundByTheFullScan) {
  std::vector<double> weight(201, 0.0);
  weight[40] = 0.988;
  weight[180] = 0.012;
  const BetaMixture m({1.0, 1.0}, 200, weight);
  const double edge = m.mean() + 4.0 * m.sd();
  ASSERT_LT(m.logDensityWithSlope(edge).logSlope, 0.0);
  ASSERT_GT(181.0 / 202.0 - 0.1, edge);
  const DensitySet set = highestDensitySet(m, 0.995);
  ASSERT_EQ(set.status, Status::converged);
  ASSERT_EQ(set.pieces.size(), 2u);
  EXPECT_NEAR(set.content, 0.995, 1e-12);
  EXPECT_GT(set.pieces[1].lower, 0.8);
  for (const betaplan::Ends& piece : set.pieces) {
    for (double x : {piece.lower, piece.upper}) {
      EXPECT_NEAR(m.logDensity(x), set.logDensityLevel, 1e-6) << x;
    }
  }
}

}  // namespace
