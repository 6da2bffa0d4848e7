#!/usr/bin/env bash
# Builds the libFuzzer drivers (tests/fuzz) with Debian's Clang into build-fuzz/ and runs each
# for a bounded time, all at once, from the committed seed corpus (tests/fuzz/corpus, written
# by tests/fuzz/make_corpus.py) copied into a scratch folder. Fails when any driver reports a
# crash, a sanitizer error or a broken contract; the input that did it is kept in
# build-fuzz/findings/<target>/.
#
#   tools/run-fuzz.sh                     # every target, 60 s each
#   BETAPLAN_FUZZ_SECONDS=600 tools/run-fuzz.sh dorvane vantrel   # longer, chosen targets
#
# Targets named in BETAPLAN_FUZZ_REPLAY_ONLY are not fuzzed: their seed corpus is replayed
# once, without the seeds tests/fuzz/known-breaks lists for them (inputs on which a library
# still breaks a checked contract), so that CI checks what passes while a mend is pending.
#
# Targets: interval_quenor interval_lirbanet quenor_helpers inv_logit vantrel dorvane
# posterior_set planning_criteria.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${BETAPLAN_FUZZ_SECONDS:-60}"
all=(interval_quenor interval_lirbanet quenor_helpers inv_logit vantrel dorvane posterior_set
  planning_criteria)
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  read -r -a targets <<<"${BETAPLAN_FUZZ_TARGETS:-${all[*]}}"
fi

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DBETAPLAN_FUZZ=ON -DBUILD_TESTING=OFF \
  -DBETAPLAN_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
pids=()
replay_only=" ${BETAPLAN_FUZZ_REPLAY_ONLY:-} "
modes=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target" "$build/findings/$target"
  cp "$root/tests/fuzz/corpus/$target"/* "$work/$target/"
  if [[ "$replay_only" == *" $target "* ]]; then
    skipped=0
    while read -r t seed _; do
      if [ "$t" = "$target" ] && [ -e "$work/$target/$seed" ]; then
        rm "$work/$target/$seed"
        skipped=$((skipped + 1))
      fi
    done < <(grep -v '^#' "$root/tests/fuzz/known-breaks")
    modes+=("replay ($skipped known breaks skipped)")
    options=(-runs=0)
  else
    modes+=("$seconds s")
    options=(-max_total_time="$seconds")
  fi
  (
    cd "$build/findings/$target"
    "$build/tests/fuzz/fuzz_$target" "${options[@]}" -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 "$work/$target" >"$work/$target.log" 2>&1
  ) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    result="ok"
  else
    result="FAILED"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  printf '%-18s %-7s %10s executions, %s\n' "$target" "$result" "${runs:-?}" "${modes[$i]}"
  if [ "$result" = FAILED ]; then
    grep -E 'contract broken|ERROR|SUMMARY|Test unit written' "$work/$target.log" | head -8 | sed 's/^/    /'
  fi
done
exit "$status"
