#!/usr/bin/python3
"""Writes the seed corpus of the libFuzzer drivers: tests/fuzz/corpus/<target>/<name>.

Each seed is one input in the layout its driver reads (a leading byte, then raw little-endian
doubles, and for Vantrel's large sample sizes a raw int): ordinary requests, the library's
worked cases, and the inputs on which the libraries once broke their contracts (ends outside
[0, 1], unordered ends, NaN for finite shapes, calls of seconds, wrong predictive
distributions at extreme shapes, quantile fits missing a statement), so that every bounded run
starts from them.

Usage: tests/fuzz/make_corpus.py [corpus folder]
"""

import os
import struct
import sys

DBL_MAX = 1.7976931348623157e308
DENORM_MIN = 5e-324
MIN_NORMAL = 2.2250738585072014e-308


def doubles(*values):
    return b"".join(struct.pack("<d", v) for v in values)


def interval(length_mode, ends, level, tolerance, pairs):
    """Flag byte (bit 0 length mode, bit 1 ends, bits 2-3 pairs - 1), level, tolerance, pairs."""
    flags = (1 if length_mode else 0) | (2 if ends else 0) | ((len(pairs) - 1) << 2)
    return bytes([flags]) + doubles(level, tolerance) + b"".join(doubles(a, b) for a, b in pairs)


INTERVAL = {
    "ordinary_probability_ends": interval(0, 1, 0.95, 1e-10, [(2.5, 7.0)]),
    "ordinary_batch_length": interval(1, 0, 0.3, 1e-10, [(0.4, 0.6), (1.0, 3.0), (30.0, 4.0)]),
    "u_shaped_then_monotone": interval(1, 1, 0.3, 1e-10, [(0.5, 0.5), (1.0, 3.0)]),
    "flat_and_increasing": interval(0, 1, 0.9, 1e-10, [(1.0, 1.0), (3.0, 0.5)]),
    "lower_end_far_below_zero": interval(0, 0, 0.9999999999999942, 1e-10, [(DENORM_MIN, 0.001)]),
    "upper_end_far_above_one": interval(0, 1, 0.9999999999999859, 1e-10,
                                        [(0.9999999999999859, MIN_NORMAL)]),
    "host_quantile_overshoot": interval(0, 1, 0.1496109112661278, 4.5449e-9,
                                        [(0.014621181352678505, 0.0029034465769927427)]),
    "host_quantile_overshoot_value": interval(0, 0, 0.1496109112661278, 4.5449e-9,
                                              [(0.014621181352678505, 0.0029034465769927427)]),
    "unordered_ends": interval(0, 1, 0.99999999999999989, 0.5,
                               [(0.9999999999999859, 1.390671161565934e-309)]),
    "unordered_ends_tiny_level": interval(0, 1, DENORM_MIN, 1e-10,
                                          [(36703364977808.01, 36703364977808.01)]),
    "nan_for_largest_shape": interval(0, 1, 0.1, 1e-10, [(DBL_MAX, 1.1)]),
    "slow_subnormal_tolerance": interval(0, 1, 0.5, DENORM_MIN, [(1e-320, 3e-321)]),
    "slow_subnormal_tolerance_length": interval(1, 1, 0.5, DENORM_MIN, [(1e-320, 3e-321)]),
    "slow_subnormal_shape": interval(0, 1, 0.9999999999999859, 1e-10, [(0.5, DENORM_MIN)]),
    "slow_largest_shape": interval(0, 1, 0.5, 1e-10, [(1.0000000000000002, DBL_MAX)]),
    "negative_shape_length_mode": interval(1, 1, 0.3, 1e-10, [(-1.0, 2.0)]),
    "nan_shape_pairs": interval(1, 1, 0.5, 1e-10, [(0.5, float("nan")), (float("nan"), 0.5)]),
    "printing_host_warning": interval(0, 1, 0.541, 1e-10, [(7.6, 0.0039)]),
    # Found by fuzzing: the host's qbeta gives NaN at a huge first shape, and the increasing
    # closed form wrote (NaN, 1); both ends are NaN now.
    "closed_form_one_end_nan": interval(0, 1, 0.9, 1e-10, [(5.5340232221128655e19, 0.5)]),
}

HELPERS = {
    # selector 1: dbetaPrime(x, a, b, k, giveLog) with k from dbetaLogNormalizingConstant.
    "slope_at_the_mode": bytes([1]) + doubles(0.25, 2.0, 4.0) + bytes([0, 0]),
    "log_slope_u_shape": bytes([1]) + doubles(0.5, 0.5, 0.5) + bytes([1, 0]),
    # selector 0: Max over a count byte (n = byte - 1) of values.
    "max_with_nan": bytes([0, 4]) + doubles(1.0, float("nan"), 3.0),
    "max_of_none": bytes([0, 0]) + doubles(-2.0),
    # selector 2: NewtonRaphsonChange(lower, lengthMode, level, a, b).
    "newton_change": bytes([2]) + doubles(0.1) + bytes([0]) + doubles(0.9, 2.5, 7.0),
    "main": bytes([3]),
}

INV_LOGIT = {
    "zero": doubles(0.0),
    "saturated_high": doubles(800.0),
    "saturated_low": doubles(-800.0),
    "nan": doubles(float("nan")),
    "main": doubles(1.5) + bytes([0x4D]),
}


def vantrel(n, shapes):
    """Size byte (n = byte / 4 - 8 for bytes below 240, else a raw int follows), six shapes."""
    if -8 <= n <= 51:
        head = bytes([(n + 8) * 4])
    else:
        head = bytes([240]) + struct.pack("<i", n)
    return head + doubles(*shapes)


VANTREL = {
    "uniform_n3": vantrel(3, [1, 1, 1, 1, 1, 1]),
    "concentrated": vantrel(20, [2e5, 8e5, 9e5, 1e5, 9.5e5, 5e4]),
    "all_shapes_1e-16": vantrel(3, [1e-16] * 6),
    "all_shapes_1e-15": vantrel(30, [1e-15] * 6),
    "prevalence_beta_min_normal": vantrel(3, [2, MIN_NORMAL, 90, 10, 95, 5]),
    "all_shapes_1e15": vantrel(3, [1e15] * 6),
    "largest_shapes": vantrel(8, [DBL_MAX, 1, 3, DBL_MAX, DBL_MAX, DBL_MAX]),
    "refused_int_max": vantrel(2147483647, [1] * 6),
    "refused_just_above": vantrel(5001, [1] * 6),
    "negative": vantrel(-3, [1] * 6),
}


def dorvane(selector, *values):
    return bytes([selector]) + doubles(*values)


DORVANE = {
    "symmetric": dorvane(0, 0.4, 0.6, 0.25, 0.75),
    "damped": dorvane(0, 0.9, 0.99, 0.05, 0.95),
    "j_shaped": dorvane(0, 0.34, 0.88, 0.05, 0.5),
    "beyond_old_range": dorvane(0, 0.499999, 0.500001, 0.05, 0.95),
    "near_one_two_calls": dorvane(0, 0.9999999999999966, 0.9999999999999859,
                                  0.49999999999999756, 0.49999999999998601),
    "second_call_missed": dorvane(0, 0.00036600856271275576, 0.99237181711523137,
                                  0.4954264575125481, 0.53094615614950946),
    "beta_at_range_end": dorvane(0, 1.5306383611593964e-18, 1.530638361162613e-18,
                                 1.5306383611560062e-18, 1.5306414857015232e-18),
    "equal_quantiles": dorvane(0, 0.3, 0.3, 0.2, 0.7),
    "second_shape": dorvane(1, 0.4, 0.6, 0.25, 0.75, 5.82),
    "second_shape_halving": dorvane(1, 0.02, 0.5, 0.05, 0.95, 0.5),
    "quantile": dorvane(2, 0.25, 2.0, 1.0),
}

def posterior_set(n, t, by_length, perfect, prior, se, sp, level):
    """n and t bytes, a flag byte (bit 0 length, bit 1 perfect), six shapes, the level."""
    flags = (1 if by_length else 0) | (2 if perfect else 0)
    return bytes([n, t, flags]) + doubles(*prior, *se, *sp, level)


POSTERIOR_SET = {
    "ordinary": posterior_set(80, 12, 0, 0, (1, 1), (45, 5), (95, 5), 0.95),
    "two_pieces": posterior_set(100, 12, 0, 0, (0.5, 4), (45, 5), (95, 5), 0.95),
    # Sets that once came back empty: a concentrated prior, a spike at 1 at a small content, a
    # length whose ends lie where the density underflows.
    "concentrated_prior": posterior_set(10, 0, 0, 1, (5000, 10000), (1, 1), (1, 1), 0.95),
    "shape_sum_1e10": posterior_set(10, 5, 0, 1, (3e9, 7e9), (1, 1), (1, 1), 0.95),
    "spike_at_one_small_content": posterior_set(92, 0, 0, 0, (47.6, 0.05), (45, 5), (95, 5), 0.01),
    "length_with_underflowing_ends": posterior_set(116, 31, 1, 1, (227, 0.7788), (1, 1), (1, 1),
                                                   0.7676),
    # A test prior near the largest double once overflowed the weights' walk.
    "sensitivity_1e307": posterior_set(20, 5, 0, 0, (2, 8), (1e307, 1), (95, 5), 0.95),
    "both_spikes_length": posterior_set(26, 25, 1, 0, (0.908983, 0.600816), (3.93824, 1.8317),
                                        (0.900932, 3.44698), 0.95),
    # Found by fuzzing: a small content at a peak, which the level's last doubles resolve to
    # about 1e-11 only.
    "small_content_at_a_peak": posterior_set(20, 5, 0, 0, (2, 8), (4.8828125e303, 1.0000000000145517),
                                             (95, 5), 3.229081631124231e-05),
    # Found by fuzzing: a subnormal test shape beside a huge one made P(X = 0) underflow to 0.
    "subnormal_test_shape": posterior_set(80, 12, 0, 0, (1, 1), (1.8835112235696105e300, 5.387879933e-315),
                                          (5.333402126e-315, 1.9035983721424796e185), 0.5),
    # Found by fuzzing: two pieces within an ulp of 1 that met once mapped back from the
    # reflected search.
    "pieces_meeting_at_one": posterior_set(20, 5, 0, 0, (3.6893488147419103e19, 1.974386419144287e-16),
                                           (1.0582936247e-314, 5.299808824e-315),
                                           (3.0769354995142604e-182, 1.8696057347150202e185),
                                           0.9500000000000148),
    "bad_level": posterior_set(10, 3, 0, 0, (1, 1), (45, 5), (95, 5), 1.5),
    "bad_shape": posterior_set(10, 3, 0, 0, (0, 1), (45, 5), (95, 5), 0.5),
}


def planning(n, perfect, prior, se, sp, level, width, worst):
    """n byte, flag byte (bit 0 perfect), six shapes, level, width, worst."""
    return bytes([n, 1 if perfect else 0]) + doubles(*prior, *se, *sp, level, width, worst)


PLANNING = {
    "perfect": planning(40, 1, (3.5, 17.25), (1, 1), (1, 1), 0.95, 0.1, 0.95),
    "imperfect": planning(30, 0, (2, 8), (90, 10), (95, 5), 0.95, 0.1, 0.95),
    "poor_test": planning(60, 0, (2, 8), (12, 8), (14, 6), 0.95, 0.15, 1.0),
    # Priors beyond the host's accurate shapes once gave ALC = 1 as if it were right.
    "prior_1e300": planning(10, 1, (1e300, 1e300), (1, 1), (1, 1), 0.95, 0.1, 0.95),
    "prior_1e20_imperfect": planning(10, 0, (1e20, 1e20), (45, 5), (95, 5), 0.95, 0.1, 0.95),
    "sensitivity_1e307": planning(20, 0, (2, 8), (1e307, 1), (95, 5), 0.95, 0.1, 0.95),
    "spike_prior": planning(50, 0, (0.05, 3), (45, 5), (95, 5), 0.9, 0.05, 0.9),
}

TARGETS = {
    "interval_quenor": INTERVAL,
    "interval_lirbanet": INTERVAL,
    "quenor_helpers": HELPERS,
    "inv_logit": INV_LOGIT,
    "vantrel": VANTREL,
    "dorvane": DORVANE,
    "posterior_set": POSTERIOR_SET,
    "planning_criteria": PLANNING,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    for target, seeds in TARGETS.items():
        folder = os.path.join(corpus, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
