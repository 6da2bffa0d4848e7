// A fixed table of cases for the exports of Lirbanet, printed one double per line with its
// exact bit pattern, so that two builds of the library (32-bit and 64-bit x86) can be
// compared for identical results.
//
// The table covers InvLogit around its thresholds and Quenor over every class of pair, both
// modes, both output forms, three tolerances, levels from 1e-17 to 0.99 and the inputs the
// search refuses, each request a batch so that the level storage is carried from pair to
// pair and printed after the call. A last section prints the host functions the library
// calls (exp and log of the runtime; the Beta and normal functions of the math library) at
// arguments of the same kind, so that a difference between builds can be traced to them.
#ifndef BETAPLAN_TESTS_LOGITSCALE_CASE_TABLE_H
#define BETAPLAN_TESTS_LOGITSCALE_CASE_TABLE_H

namespace betaplan::testing {

using CaseTableQuenor = void (*)(const int*, double*, const int*, const double*, const double*,
                                 const double*, const int*, double*);
using CaseTableInvLogit = double (*)(double);
using CaseTableHostCalls = long (*)();

// Prints the table to standard output; its first line names the build's word size. With
// `hostCalls`, each line ends in " @N": N host function calls were made before it.
void printCaseTable(CaseTableQuenor quenor, CaseTableInvLogit invLogit,
                    CaseTableHostCalls hostCalls = nullptr);

}  // namespace betaplan::testing

#endif
