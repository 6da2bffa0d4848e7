// Value types shared by the request walk and the interval searches.
#ifndef BETAPLAN_COMMON_INTERVAL_TYPES_H
#define BETAPLAN_COMMON_INTERVAL_TYPES_H

namespace betaplan {

// The two ends of an interval. For a U-shaped density they are the ends of the excluded
// middle interval; the highest-density set is then [0, lower] and [upper, 1].
struct Ends {
  double lower;
  double upper;
};

// Shape of a Beta(a, b) density, decided from the two shapes alone.
enum class PairClass { flat, decreasing, increasing, unimodal, uShaped };

// Signature of a library's search for unimodal and U-shaped pairs. It receives the shapes,
// the lengthMode value, the caller's level storage and the tolerance, and returns the final
// ends. For a U-shaped pair it stores 1 - level into the level storage before it iterates and
// complements the storage back before it returns.
using IntervalSearchFn = Ends (*)(double a, double b, int lengthMode, double* levelStorage,
                                  double tolerance);

}  // namespace betaplan

#endif
