#!/usr/bin/env python3
"""Writes math/trig_tables.h: the constants of the game's own trig, each
the double (or the pair of doubles, high and low) nearest its true value,
worked out with 200 digits by Debian's python3-mpmath.

    tools/trig_check/make_trig_tables.py > math/trig_tables.h
"""
import mpmath

mpmath.mp.prec = 700


def hexd(v):
    return float(v).hex().replace("0x", "0x").replace("+", "")


def pair(v):
    hi = mpmath.mpf(float(v))
    lo = v - hi
    return "{%s, %s}" % (float(hi).hex(), float(lo).hex())


def round_to(v, bits):
    """v rounded to its leading `bits` bits (to nearest)."""
    m, e = mpmath.frexp(v)
    return mpmath.ldexp(mpmath.nint(m * 2**bits), e - bits)


def chop(v, bits):
    """v cut to its leading `bits` bits (toward zero)."""
    m, e = mpmath.frexp(v)
    scaled = mpmath.floor(m * 2**bits)
    return mpmath.ldexp(scaled, e - bits)


out = []
w = out.append
w("// The constants of the game's own trig (math/trig.cpp). Written by")
w("// tools/trig_check/make_trig_tables.py: do not edit by hand.")
w("#pragma once")
w("")
w('#include "math/double_double.h"')
w("")
w("namespace zelk::math::tables {")
w("")
half_pi = mpmath.pi / 2
p1 = chop(half_pi, 33)
p2 = chop(half_pi - p1, 33)
p3 = chop(half_pi - p1 - p2, 33)
p4 = mpmath.mpf(float(half_pi - p1 - p2 - p3))
w("// pi/2 as P1 + P2 + P3 + P4: the first three of 33 bits, so that k times")
w("// each is exact for |k| < 2^20; together within 2^-150 of pi/2.")
for name, v in (("PIO2_1", p1), ("PIO2_2", p2), ("PIO2_3", p3), ("PIO2_4", p4)):
    w("constexpr double %s = %s;" % (name, float(v).hex()))
w("constexpr double TWO_OVER_PI = %s;" % float(2 / mpmath.pi).hex())
w("constexpr DoubleDouble HALF_PI = %s;" % pair(half_pi))
w("constexpr DoubleDouble PI = %s;" % pair(mpmath.pi))
w("")
q = mpmath.pi / 128
q1 = chop(q, 27)
q2 = chop(q - q1, 27)
q3 = mpmath.mpf(float(q - q1 - q2))
assert abs(q - q1 - q2 - q3) < mpmath.mpf(2) ** -120 and abs(q3) < mpmath.mpf(2) ** -63
w("// pi/128 as Q1 + Q2 + Q3: the first two of 27 bits, so that k times each")
w("// is exact for |k| <= 2^26; |Q3| < 2^-63; together within 2^-120 of pi/128.")
for name, v in (("PIO128_1", q1), ("PIO128_2", q2), ("PIO128_3", q3)):
    w("constexpr double %s = %s;" % (name, float(v).hex()))
w("constexpr double INV_PIO128 = %s;" % float(128 / mpmath.pi).hex())
w("")
w("// The sine of a = i pi/128, i = 0 .. 255, as the nearest double and the")
w("// rest, and its cosine as 27 bits (nearest) and the rest, rounded.")
w("struct SinCosPoint {")
w("  double sinHi, sinLo, cosHead, cosRest;")
w("};")
w("constexpr SinCosPoint SIN_COS_POINTS[] = {")
for i in range(256):
    a = i * q
    sv = mpmath.sin(a)
    cv = mpmath.cos(a)
    # Exact zeros and ones where the true value is one.
    if i % 64 == 0:
        sv = [0, 1, 0, -1][i // 64]
        cv = [1, 0, -1, 0][i // 64]
    sv = mpmath.mpf(sv)
    cv = mpmath.mpf(cv)
    sh = mpmath.mpf(float(sv))
    ch = round_to(cv, 27) if cv != 0 else mpmath.mpf(0)
    assert abs(cv - ch) <= abs(cv) * mpmath.mpf(2) ** -27
    w("    {%s, %s, %s, %s}," % (float(sh).hex(), float(sv - sh).hex(), float(ch).hex(), float(cv - ch).hex()))
w("};")
w("")
w("// sin(j/64) and cos(j/64), j = 0 .. 52.")
w("constexpr int SIN_COS_STEPS = 64;")
w("constexpr DoubleDouble SIN_AT[] = {")
for j in range(53):
    w("    %s," % pair(mpmath.sin(mpmath.mpf(j) / 64)))
w("};")
w("constexpr DoubleDouble COS_AT[] = {")
for j in range(53):
    w("    %s," % pair(mpmath.cos(mpmath.mpf(j) / 64)))
w("};")
w("")
w("// atan(j/64), j = 0 .. 64.")
w("constexpr int ATAN_STEPS = 64;")
w("constexpr DoubleDouble ATAN_AT[] = {")
for j in range(65):
    w("    %s," % pair(mpmath.atan(mpmath.mpf(j) / 64)))
w("};")
w("")
w("// (-1)^n / (2n+1)!, (-1)^n / (2n)! and (-1)^n / (2n+1) for n = 0 .. 9:")
w("// the series of sin, cos and atan.")
w("constexpr DoubleDouble SIN_SERIES[] = {")
for n in range(10):
    w("    %s," % pair(mpmath.mpf(-1) ** n / mpmath.factorial(2 * n + 1)))
w("};")
w("constexpr DoubleDouble COS_SERIES[] = {")
for n in range(10):
    w("    %s," % pair(mpmath.mpf(-1) ** n / mpmath.factorial(2 * n)))
w("};")
w("constexpr DoubleDouble ATAN_SERIES[] = {")
for n in range(10):
    w("    %s," % pair(mpmath.mpf(-1) ** n / (2 * n + 1)))
w("};")
w("")
w("}  // namespace zelk::math::tables")
print("\n".join(out))
