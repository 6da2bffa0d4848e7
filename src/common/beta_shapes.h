// The two shapes of a Beta distribution, the value type every layer passes around.
#ifndef BETAPLAN_COMMON_BETA_SHAPES_H
#define BETAPLAN_COMMON_BETA_SHAPES_H

namespace betaplan {

// Beta(shape1, shape2), named as R names them: density proportional to
// x^(shape1 - 1) (1 - x)^(shape2 - 1) on (0, 1).
struct BetaShapes {
  double shape1;
  double shape2;
};

}  // namespace betaplan

#endif
