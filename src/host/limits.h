// What the host's Beta functions resolve: one home for the facts about R's math library that
// several folders act on.
#ifndef BETAPLAN_HOST_LIMITS_H
#define BETAPLAN_HOST_LIMITS_H

namespace betaplan::host {

// Shapes from here on are beyond what the host's Beta functions answer to full accuracy. The
// relative half-width of Beta(s, 2s)'s 95% highest-density set is 8e-8 off at s = 1e13 and
// 1e-6 at 1e14; the lower tail of pbeta and its upper tail at the mirrored point agree to
// 2e-10 up to 1e13 but drift apart to 1.7e-9 at 1e15 and 9e-9 at 1e16, where the host's
// series also start to print accuracy warnings. Results that depend on a Beta distribution
// with a shape at or above this limit are reported as inaccurate (or not answered).
constexpr double kAccurateShapeLimit = 1e13;

}  // namespace betaplan::host

#endif
