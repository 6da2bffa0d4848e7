// The posterior's weights and highest-density sets under hostile input. Input: n (a byte,
// 0-255), t (a byte, taken modulo n + 1, or as given when above n when the flag byte's bit 2
// is set), a flag byte (bit 0: a set of a given length; bit 1: a perfect test), then the
// prevalence, sensitivity and specificity shapes and the level as raw doubles.
//
// Contract checked: a model outside the domain gives status invalid and no weights, and a
// level outside (0, 1) an invalid set; otherwise the weights are finite, non-negative and sum
// to 1 within 1e-12, and the set is either converged, with pieces in [0, 1], each ordered and
// disjoint from the next, their widths summing to the length and the content (or length)
// within 1e-11 of the level (a small content at a peak moves by about that per ulp of the
// level), or carries a status (cap reached: pieces as above; unresolved
// or failed check: NaN length and content, no pieces); the calls take less than a bound. (The
// host's Beta functions print notes of their own at extreme shapes; that is the host's, not
// checked.)
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "posterior/density_set.h"
#include "posterior/mixture_weights.h"

using namespace betaplan::fuzz;
using namespace betaplan::posterior;

namespace {

constexpr double kSeconds = 4.0;

void checkPieces(const DensitySet& set) {
  double previous = -1.0;
  double length = 0.0;
  for (const betaplan::Ends& piece : set.pieces) {
    require(piece.lower >= 0.0 && piece.upper <= 1.0, "ends in [0, 1]");
    require(piece.lower <= piece.upper, "each piece ordered");
    require(piece.lower > previous, "pieces disjoint and in increasing order");
    previous = piece.upper;
    length += piece.upper - piece.lower;
  }
  require(std::fabs(length - set.length) <= 1e-12, "the length is the pieces' widths");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const int n = in.byte();
  const int rawT = in.byte();
  const std::uint8_t flags = in.byte();
  const int t = (flags & 4) != 0 ? rawT : rawT % (n + 1);
  StudyModel model{n, {in.rawDouble(), in.rawDouble()}, (flags & 2) != 0, {}, {}};
  model.sensitivity = {in.rawDouble(), in.rawDouble()};
  model.specificity = {in.rawDouble(), in.rawDouble()};
  const double level = in.rawDouble();
  const bool byLength = (flags & 1) != 0;

  const CallTimer timer;
  const MixtureWeights w = mixtureWeights(model, t);
  if (!validModel(model) || t > n) {
    require(w.status == Status::invalid && w.weight.empty(), "a bad model is refused");
    return 0;
  }
  require(w.status == Status::converged, "a valid model gets its weights");
  require(w.weight.size() == static_cast<std::size_t>(n) + 1, "n + 1 weights");
  double total = 0.0;
  for (double v : w.weight) {
    require(std::isfinite(v) && v >= 0.0, "weights finite and non-negative");
    total += v;
  }
  require(std::fabs(total - 1.0) <= 1e-12, "weights sum to 1");

  const BetaMixture m(model.prevalence, n, w.weight);
  require(m.valid(), "the weights make a mixture");
  const DensitySet set = byLength ? bestSetOfLength(m, level) : highestDensitySet(m, level);
  require(timer.seconds() < kSeconds, "call time bound");
  if (!(level > 0.0 && level < 1.0)) {
    require(set.status == Status::invalid, "a level outside (0, 1) is refused");
    return 0;
  }
  switch (set.status) {
    case Status::converged:
      require(!set.pieces.empty(), "a converged set has pieces");
      checkPieces(set);
      // kLevelTolerance, or 100 times it when the level's last doubles cannot do better.
      require(std::fabs((byLength ? set.length : set.content) - level) <= 1e-11,
              "the set has the asked content or length");
      require(std::isfinite(set.logDensityLevel), "a converged set has its level");
      break;
    case Status::capReached:
      checkPieces(set);
      break;
    case Status::unresolved:
    case Status::notLevelSet:
      require(std::isnan(set.length) && std::isnan(set.content) && set.pieces.empty(),
              "a set that cannot be given is NaN");
      break;
    case Status::invalid:
      broken("a valid mixture and level give a set or a status that says why not");
  }
  return 0;
}
