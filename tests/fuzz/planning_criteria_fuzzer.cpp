// The sample-size criteria of one planned n under hostile priors and targets. Input: n (a
// byte; 0-255 for a perfect test, 0-63 for an imperfect one), a flag byte (bit 0: a perfect
// test), then the prevalence, sensitivity and specificity shapes and the level, width and
// worst as raw doubles. The R layer refuses shapes that are not finite and positive and
// targets outside their ranges; such inputs are skipped.
//
// Contract checked: with status converged, ALC, ACC and WOC are in [0, 1], the lower bound
// of WOC is at most WOC, the skipped mass is in [0, kSkippedMassCap] and no outcome is left
// unsearched; otherwise a criterion is NaN; the call takes less than a bound. (The host's
// Beta functions print notes of their own at extreme shapes; that is the host's, not checked.)
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "planning/imperfect_test.h"
#include "planning/limits.h"
#include "planning/perfect_test.h"

using namespace betaplan::fuzz;
using namespace betaplan::planning;

namespace {

constexpr double kSeconds = 8.0;

bool inUnit(double x) {
  return x >= 0.0 && x <= 1.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const int sizeByte = in.byte();
  const bool perfect = (in.byte() & 1) != 0;
  const int n = perfect ? sizeByte : sizeByte % 64;
  betaplan::posterior::StudyModel model{n, {in.rawDouble(), in.rawDouble()}, false, {}, {}};
  model.sensitivity = {in.rawDouble(), in.rawDouble()};
  model.specificity = {in.rawDouble(), in.rawDouble()};
  CriteriaRequest request;
  request.level = in.rawDouble();
  request.width = in.rawDouble();
  request.worst = in.rawDouble();
  const bool shapes =
      finitePositive(model.prevalence.shape1) && finitePositive(model.prevalence.shape2) &&
      (perfect ||
       (finitePositive(model.sensitivity.shape1) && finitePositive(model.sensitivity.shape2) &&
        finitePositive(model.specificity.shape1) && finitePositive(model.specificity.shape2)));
  const bool targets = request.level > 0.0 && request.level < 1.0 && request.width > 0.0 &&
                       request.width < 1.0 && request.worst > 0.0 && request.worst <= 1.0;
  if (!shapes || !targets) {
    return 0;
  }

  const CallTimer timer;
  const CriteriaValues v =
      perfect ? perfectTestCriteria(n, model.prevalence.shape1, model.prevalence.shape2, request)
              : imperfectTestCriteria(model, request);
  require(timer.seconds() < kSeconds, "call time bound");
  if (v.status == betaplan::posterior::Status::converged) {
    require(inUnit(v.alc) && inUnit(v.acc) && inUnit(v.woc), "criteria in [0, 1]");
    require(v.wocLower <= v.woc, "the lower bound of WOC is at most WOC");
    require(v.skippedMass >= 0.0 && v.skippedMass <= kSkippedMassCap, "skipped mass bounded");
  } else {
    require(std::isnan(v.alc) || std::isnan(v.acc) || std::isnan(v.woc),
            "a criterion that is not converged is NaN");
  }
  return 0;
}
