// The interrupt check for C++ code that holds objects with destructors (glue_interrupt.cpp).
#ifndef BETAPLAN_GLUE_INTERRUPT_H
#define BETAPLAN_GLUE_INTERRUPT_H

#include <Rinternals.h>

namespace betaplan::glue {

// Checks for a user interrupt after `done` elements without jumping. True when R wants to
// unwind (an interrupt, a time limit): the caller then returns normally, so that its C++
// objects are destroyed, and its .Call routine calls R_ContinueUnwind(token) before anything
// else touches R. `token` comes from R_MakeUnwindCont() and stays protected until then.
bool unwindRequested(SEXP token, R_xlen_t done);

}  // namespace betaplan::glue

#endif
