// The one value every library stores for a result it cannot vouch for.
#ifndef BETAPLAN_HOST_NO_ANSWER_H
#define BETAPLAN_HOST_NO_ANSWER_H

#include <limits>

namespace betaplan::host {

// A quiet NaN: it cannot be mistaken for a probability, a shape or an end, and it passes
// through arithmetic as NaN, so a value computed from it stays recognisable.
constexpr double kNoAnswer = std::numeric_limits<double>::quiet_NaN();

}  // namespace betaplan::host

#endif
