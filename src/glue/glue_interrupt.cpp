// The package's one check for a user interrupt, its test hook, and the form of the check
// that C++ code with live objects can call.
//
// R answers an interrupt (or a time limit, or an error raised while it processes events) by
// a long jump to the handler that catches it. Loops whose frames hold no C++ object call
// betaplan_check_interrupt() and let R jump. Loops that do hold C++ objects call
// betaplan::glue::unwindRequested(): the check runs under R_UnwindProtect, the jump is
// caught in this file's frame and reported as `true`, the caller returns normally (its
// objects are destroyed) and its .Call routine resumes R's own jump with R_ContinueUnwind.
// The user thus gets R's own condition (an interrupt stays an interrupt, a time limit stays
// an error), and no destructor is skipped.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <csetjmp>
#include <csignal>

#include "glue.h"
#include "glue_interrupt.h"

// Test hook: raise SIGINT at the interrupt check after `interruptProbe` elements (counted
// from 0) of the next long loop; negative disables it. Lets the tests see that a loop stops.
static R_xlen_t interruptProbe = -1;

extern "C" SEXP C_interrupt_probe(SEXP at) {
  if (TYPEOF(at) != REALSXP || XLENGTH(at) != 1)
    Rf_error("`at` must be a single number");
  interruptProbe = static_cast<R_xlen_t>(REAL(at)[0]);
  return R_NilValue;
}

extern "C" void betaplan_check_interrupt(R_xlen_t done) {
  if (interruptProbe >= 0 && done >= interruptProbe) {
    interruptProbe = -1;
    raise(SIGINT);
  }
  R_CheckUserInterrupt();
}

namespace {

struct Check {
  R_xlen_t done;
};

SEXP runCheck(void* data) {
  betaplan_check_interrupt(static_cast<const Check*>(data)->done);
  return R_NilValue;
}

// Called by R_UnwindProtect after its context is closed; on a jump, returns to the frame of
// unwindRequested() instead of letting R continue the jump from here.
void onUnwind(void* jumpBuffer, Rboolean jump) {
  if (jump) {
    std::longjmp(*static_cast<std::jmp_buf*>(jumpBuffer), 1);
  }
}

}  // namespace

namespace betaplan::glue {

bool unwindRequested(SEXP token, R_xlen_t done) {
  std::jmp_buf jumpBuffer;
  Check check{done};
  if (setjmp(jumpBuffer)) {
    return true;
  }
  R_UnwindProtect(runCheck, &check, onUnwind, &jumpBuffer, token);
  return false;
}

}  // namespace betaplan::glue
