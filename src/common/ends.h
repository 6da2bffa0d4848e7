// The two ends of an interval, the value type every layer passes around.
#ifndef BETAPLAN_COMMON_ENDS_H
#define BETAPLAN_COMMON_ENDS_H

namespace betaplan {

// The two ends of an interval. For a U-shaped density they are the ends of the excluded
// middle interval; the highest-density set is then [0, lower] and [upper, 1].
struct Ends {
  double lower;
  double upper;
};

}  // namespace betaplan

#endif
