#include "math/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "math/double_double.h"
#include "math/trig_tables.h"

namespace zelk::math {
namespace {

using namespace tables;

// A double's bits and back (the same on every machine: IEEE-754 doubles).
uint64_t Bits(double a) {
  uint64_t b;
  std::memcpy(&b, &a, sizeof b);
  return b;
}

double FromBits(uint64_t b) {
  double a;
  std::memcpy(&a, &b, sizeof a);
  return a;
}

// A double's leading 26 bits (of 53): products of two such heads, or of a
// head and a 27-bit tail, are exact.
constexpr uint64_t HEAD_26 = 0xFFFF'FFFF'F800'0000;

// a^2 as its rounding p and the rest: a = head + tail (26 and 27 bits),
// head^2 - p and 2 head tail exact and so their sum (on a grid of
// 2^-76 a^2, under 2^-49.8 a^2), tail^2 rounded: the rest is within
// 2^-103.4 a^2 of a^2 - p. One split by masking, none by products.
DoubleDouble SquareOfHalves(double a) {
  const double p = a * a;
  const double head = FromBits(Bits(a) & HEAD_26);
  const double tail = a - head;
  return {p, ((head * head - p) + (head + head) * tail) + tail * tail};
}

// Each function first works out its value quickly as a double-double whose
// error is bounded; when every number within that bound rounds to the same
// double, that double is the answer. Otherwise (about one call in several
// hundred) the value is worked out again with about 100 bits.
// Past this the argument's reduction is no longer exact.
constexpr double REDUCTION_LIMIT = 0x1p20 * 1.5707963267948966;

// hi + lo rounded to a double, when every number within `bound` of it
// rounds alike; false when not. Sound when `bound` is over the true error
// by at least 2^-10 of itself and |lo| < 2^40 bound: then lo - bound and
// lo + bound, rounded, still lie outside lo -+ the true error, and rounding
// is monotonic, so if the two ends round alike so does all between.
bool CertainSum(double hi, double lo, double bound, double& out) {
  const double down = hi + (lo - bound);
  const double up = hi + (lo + bound);
  out = down;
  return down == up;
}

double Round(DoubleDouble v) { return v.hi + v.lo; }

// x = k * pi/2 + r, |r| <= pi/4 or a hair more, r as a double-double
// (Cody and Waite, with pi/2 in four parts).
struct Reduced {
  int quadrant;  // k modulo 4
  DoubleDouble r;
};

Reduced Reduce(double x) {
  if (!(std::fabs(x) < REDUCTION_LIMIT)) x = std::fmod(x, 4 * PIO2_1);
  // Rounded to the nearest whole number by the sum's own rounding.
  constexpr double ROUNDER = 0x1.8p52;
  const double k = (x * TWO_OVER_PI + ROUNDER) - ROUNDER;
  // k * P1 and k * P2 are exact (33-bit parts, |k| < 2^20), and so is x - k * P1
  // (the two are within a factor of two of each other, or k is 0).
  const double t = x - k * PIO2_1;
  DoubleDouble s = TwoSum(t, -k * PIO2_2);
  const DoubleDouble u = TwoSum(s.hi, -k * PIO2_3);
  const double low = (s.lo + u.lo) - k * PIO2_4;
  s = FastTwoSum(u.hi, low);
  const long long n = static_cast<long long>(k);
  return {static_cast<int>(n & 3), s};
}

// r = c + b with c = j/64, |b| <= 1/128: sin and cos of r from those of c
// (the tables) and b (short series).
struct Split64 {
  int j;
  double b;   // exact: r.hi - j/64
  double bl;  // r.lo
};

Split64 SplitAngle(DoubleDouble r) {
  const int j = static_cast<int>(r.hi * SIN_COS_STEPS + 0.5);
  return {j, r.hi - j / static_cast<double>(SIN_COS_STEPS), r.lo};
}

// sin(c + b) (cosine false) or cos(c + b) with about 100 bits.
DoubleDouble AccurateSinCos(const Split64& a, bool cosine) {
  const DoubleDouble b = FastTwoSum(a.b, a.bl);
  const DoubleDouble b2 = Multiply(b, b);
  // sin(b) = b (1 - b^2/3! + ...), cos(b) = 1 - b^2/2! + ...: to b^15 and
  // b^14, whose next terms are below 2^-130.
  DoubleDouble sinSum = SIN_SERIES[7];
  DoubleDouble cosSum = COS_SERIES[7];
  for (int n = 6; n >= 0; --n) {
    sinSum = Add(Multiply(sinSum, b2), SIN_SERIES[n]);
    cosSum = Add(Multiply(cosSum, b2), COS_SERIES[n]);
  }
  const DoubleDouble sinB = Multiply(sinSum, b);
  const DoubleDouble s = SIN_AT[a.j];
  const DoubleDouble c = COS_AT[a.j];
  if (!cosine) return Add(Multiply(s, cosSum), Multiply(c, sinB));
  return Add(Multiply(c, cosSum), Negate(Multiply(s, sinB)));
}

// Which of sin r and cos r, at which sign, gives sin x (cosine false) or
// cos x: sin x is sin r, cos r, -sin r, -cos r in the four quarters of the
// turn, and cos x = sin(x + pi/2); sin(-r) = -sin r, cos(-r) = cos r.
struct Quarter {
  Split64 angle;
  bool useCos;
  bool negate;
};

Quarter QuarterOf(double x, bool cosine) {
  const Reduced red = Reduce(x);
  const int q = (red.quadrant + (cosine ? 1 : 0)) & 3;
  const bool useCos = (q & 1) != 0;
  const bool below = red.r.hi < 0;
  const DoubleDouble r = {std::fabs(red.r.hi), below ? -red.r.lo : red.r.lo};
  return {SplitAngle(r), useCos, (q >= 2) != (below && !useCos)};
}

// Sine or cosine with about 100 bits, rounded: where the quick sum below
// cannot tell the rounding, and for huge angles, infinities and NaNs.
[[gnu::noinline]] double SlowSinOrCos(double x, bool cosine) {
  if (!std::isfinite(x)) return x - x;  // NaN
  const Quarter q = QuarterOf(x, cosine);
  const double out = Round(AccurateSinCos(q.angle, q.useCos));
  return q.negate ? -out : out;
}

// sin x (QUARTER 0) or cos x = sin(x + pi/2) (QUARTER 64), for
// 2^-26 <= |x| < REDUCTION_LIMIT (the sine) or |x| < REDUCTION_LIMIT (the
// cosine), without a branch on the angle.
//
// x = k pi/128 + r, |r| <= pi/256, and with a = (k + QUARTER) pi/128,
// S = sin a, C = cos a from the table (k modulo 256 picks the point):
//   sin(x + QUARTER pi/128) = S cos r + C sin r
//     = S + C r + S (cos r - 1) + C (sin r - r).
// Call the true value v. The sum is as good as its error bound lets the
// rounding test below be: about one call in 600 goes the slow way.
//
// The reduction. k = x 128/pi rounded by the sum's own rounding; |k| <= 2^26
// and |x 128/pi - k| <= 1/2 + 2^-26, so |r| <= pi/256 (1 + 2^-24) < 0.01228
// (call that R). t = x - k Q1 is exact: k Q1 is exact (27 + 26 bits), x
// and k Q1 are within a factor of two of each other for |k| >= 2, and for
// |k| = 1 the difference is under 2^-6 and a multiple of ulp(x), which is
// at least 2^-59 (|x| > 2^-7). k Q2 is exact and so is the first TwoSum; k Q3 and s.lo -
// k Q3 are rounded: |k Q3| < |k| 2^-63, |s.lo| <= 2^-53 |s.hi| < 2^-59.3
// (s.lo and k Q3 are 0 for k = 0). With |pi/128 - Q1 - Q2 - Q3| < 2^-120 the
// reduced rh + rl (exact TwoSum: |rl| <= 2^-53 |rh|) is within
// |k| (2^-120 + 2^-116 + 2^-112.2) < |k| 2^-112 of r, and moves v as much.
//
// The sizes. Either S = 0 and |C| = 1 (a is a multiple of pi: v = +-sin r),
// or C = 0 and |S| = 1 (v = +-cos r), or |a| is at least pi/128 from a
// multiple of pi and |v| >= sin(pi/256); in all three |S| <= 2 |v| (at worst
// sin(pi/128) / sin(pi/256)) and |C r| <= 1.0001 |v|. Below, each error is a
// multiple of |v|, with R^2/2 < 2^-13.69 and R^2/6 < 2^-15.28.
//
// The terms:
// - C r, the first order: C = Ch + Cr with Ch of 27 bits and Cr rounded
//   (|Cr| <= 2^-27 |C|, its rounding 2^-80 |C|), rh = head + (rh - head) with
//   head rh's leading 26 bits: Ch head is exact and so is the FastTwoSum with
//   S's high part (|Sh| >= sin(pi/128) > |Ch head|, or Sh = 0). The rest
//   (Ch times (rh - head) + rl, and Cr rh, each at most 2^-25 of |C r|, and
//   Cr rl left out) is off by less than 2^-76.
// - S (cos r - 1): cos rh - 1 to r^8 (the series' next term is under
//   2^-84 of v), as -r^2/2 (exact but for r^2's rounding) plus the rest
//   (under 2^-12 of it), so two roundings, and two more for Sh in place of S
//   and the product: 4 2^-53 of at most |S| R^2/2 <= 2^-12.69 |v|, so
//   2^-63.69; added to the high part exactly (a FastTwoSum: it is smaller).
//   -S rh rl is the first order of rl in cos r.
// - C (sin r - r): sin rh - rh to r^7 (the next term under 2^-69.2 of C r),
//   with the rounded -1/6 and six roundings (r^2, rh r^2, the inner sum, the
//   product, C's rounded sum and the product with it): 7 2^-53 of at most
//   R^2/6 |C r|, so 2^-65.5. sin r - sin rh - rl, C rl (cos rh - 1), is left
//   out: 2^-53 R^2/2, so 2^-66.7.
// - The low parts' sum: its terms but the first are under 2^-15.2 |v|, so
//   its roundings are under 2^-67.3 in all.
// In all |error| < 2^-63.09 |v| + |k| 2^-112. The test takes 2^-62.9 |h| +
// |k| 2^-111, more than that by over 2^-10 of itself, which keeps the test's
// own roundings on the safe side (CertainSum).
template <unsigned QUARTER>
double SinOrCos(double x) {
  constexpr double ROUNDER = 0x1.8p52;
  const double rounded = x * INV_PIO128 + ROUNDER;
  const double k = rounded - ROUNDER;
  // The sum's low bits hold k (its two's complement for k < 0).
  const unsigned i = (static_cast<unsigned>(Bits(rounded)) + QUARTER) & 255;
  const double t = x - k * PIO128_1;
  const DoubleDouble s = TwoSum(t, -(k * PIO128_2));
  const DoubleDouble r = TwoSum(s.hi, s.lo - k * PIO128_3);
  const double rh = r.hi;
  const double rl = r.lo;
  const SinCosPoint& p = SIN_COS_POINTS[i];

  const double r2 = rh * rh;
  const double cosTail =
      -0.5 * r2 + r2 * r2 * (0x1.5555555555555p-5 + r2 * (-0x1.6c16c16c16c17p-10 + r2 * 0x1.a01a01a01a01ap-16));
  const double sinTail = rh * r2 * (-0x1.5555555555555p-3 + r2 * (0x1.1111111111111p-7 + r2 * -0x1.a01a01a01a01ap-13));
  const double head = FromBits(Bits(rh) & HEAD_26);
  const DoubleDouble h = FastTwoSum(p.sinHi, p.cosHead * head);
  const DoubleDouble g = FastTwoSum(h.hi, p.sinHi * cosTail);
  const double low = g.lo + (h.lo + p.sinLo + p.cosHead * ((rh - head) + rl) + p.cosRest * rh -
                             p.sinHi * (rh * rl) + (p.cosHead + p.cosRest) * sinTail);
  const double bound = std::fabs(g.hi) * 0x1.1p-63 + std::fabs(k) * 0x1p-111;
  double out;
  if (!CertainSum(g.hi, low, bound, out)) return SlowSinOrCos(x, QUARTER != 0);
  return out;
}

DoubleDouble AccurateSinCosOf(double x, bool cosine) {
  const Quarter q = QuarterOf(x, cosine);
  const DoubleDouble v = AccurateSinCos(q.angle, q.useCos);
  return q.negate ? Negate(v) : v;
}

// atan(t) for 0 <= t <= 1 (t a double-double) as c + atan(u), c = j/64,
// u = (t - c) / (1 + t c), |u| <= 1/128, with about 100 bits.
DoubleDouble AtanOfRatio(DoubleDouble t) {
  const int j = static_cast<int>(t.hi * ATAN_STEPS + 0.5);
  const double c = j / static_cast<double>(ATAN_STEPS);
  // t - c is exact in its high part; 1 + t c as a double-double.
  const DoubleDouble num = FastTwoSum(t.hi - c, t.lo);
  const DoubleDouble tc = TwoProduct(t.hi, c);
  DoubleDouble den = FastTwoSum(1.0, tc.hi);
  den = FastTwoSum(den.hi, den.lo + tc.lo + t.lo * c);
  const DoubleDouble at = ATAN_AT[j];
  const DoubleDouble u = Divide(num, den);
  const DoubleDouble u2 = Multiply(u, u);
  // atan(u) = u (1 - u^2/3 + u^4/5 ...) to u^17, the next term below 2^-130.
  DoubleDouble sum = ATAN_SERIES[8];
  for (int n = 7; n >= 0; --n) sum = Add(Multiply(sum, u2), ATAN_SERIES[n]);
  return Add(at, Multiply(sum, u));
}

// atan2 of the point (ax, ay), both positive and finite: atan of the ratio
// q = n/d of the smaller to the larger (q their rounded quotient, inverse
// about 1/d), from
// pi/2 when the point is steep, from pi when it lies to the left.
DoubleDouble PositiveAtan2(double n, double d, double q, double inverse, bool steep, bool left) {
  const DoubleDouble qd = TwoProduct(q, d);
  const DoubleDouble t = FastTwoSum(q, ((n - qd.hi) - qd.lo) * inverse);
  DoubleDouble v = AtanOfRatio(t);
  if (steep) v = Add(HALF_PI, Negate(v));
  if (left) v = Add(PI, Negate(v));
  return v;
}

// The length of (x, y) the long way: zeros, infinities, NaNs and lengths
// far from 1.
[[gnu::noinline]] double SlowHypot(double x, double y) {
  if (std::isinf(x) || std::isinf(y)) return INFINITY;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  double ax = std::fabs(x), ay = std::fabs(y);
  if (ax < ay) std::swap(ax, ay);
  if (ay == 0) return ax;
  // Scaled by a power of two (exactly) so the squares neither overflow nor
  // underflow.
  double scale = 1;
  if (ax > 0x1p500) {
    ax *= 0x1p-600;
    ay *= 0x1p-600;
    scale = 0x1p600;
  } else if (ax < 0x1p-500) {
    ax *= 0x1p600;
    ay *= 0x1p600;
    scale = 0x1p-600;
  }
  if (ay < ax * 0x1p-60) return ax * scale;  // ay^2 is below half an ulp of ax^2
  const DoubleDouble x2 = TwoProduct(ax, ax);
  const DoubleDouble y2 = TwoProduct(ay, ay);
  DoubleDouble s = TwoSum(x2.hi, y2.hi);
  s = FastTwoSum(s.hi, s.lo + x2.lo + y2.lo);
  // sqrt(s) = r + (s - r^2) / 2r to about 104 bits.
  const double r = std::sqrt(s.hi);
  const DoubleDouble r2 = TwoProduct(r, r);
  const double correction = (((s.hi - r2.hi) - r2.lo) + s.lo) / (2 * r);
  return Round(FastTwoSum(r, correction)) * scale;
}

// The sign of the exact sum of the terms: each grows an expansion (a sum
// of non-overlapping doubles of rising size, every step a TwoSum and so
// exact), and the largest nonzero part of that carries the sum's sign.
template <int N>
int ExactSign(const double (&terms)[N]) {
  double parts[N];
  int count = 0;
  for (const double term : terms) {
    double q = term;
    for (int i = 0; i < count; ++i) {
      const DoubleDouble s = TwoSum(q, parts[i]);
      parts[i] = s.lo;
      q = s.hi;
    }
    parts[count++] = q;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (parts[i] != 0) return parts[i] > 0 ? 1 : -1;
  }
  return 0;
}

// The sign of S - m^2, S = xx + yy (each exact as two doubles) and m the
// midpoint between a > 0 and the next double up: with g the gap (a power
// of two), m^2 = a^2 + a g + g^2/4, all exact doubles.
int BeyondMidpoint(DoubleDouble xx, DoubleDouble yy, double a) {
  const double g = FromBits(Bits(a) + 1) - a;
  const DoubleDouble aa = TwoSquare(a);
  const double terms[] = {xx.hi, xx.lo, yy.hi, yy.lo, -aa.hi, -aa.lo, -a * g, -0.25 * g * g};
  return ExactSign(terms);
}

// The length of (x, y) rounded, from r within a few doubles of it, by exact comparisons with the midpoints about it: where the quick
// test below is too near a midpoint to tell, and next to a power of two.
[[gnu::noinline]] double RoundedRoot(double x, double y, double r) {
  const DoubleDouble xx = TwoSquare(x);
  const DoubleDouble yy = TwoSquare(y);
  int sign;
  while ((sign = BeyondMidpoint(xx, yy, r)) > 0) r = FromBits(Bits(r) + 1);
  if (sign == 0) return (Bits(r) & 1) == 0 ? r : FromBits(Bits(r) + 1);  // a tie: the even one
  for (;;) {
    const double below = FromBits(Bits(r) - 1);
    sign = BeyondMidpoint(xx, yy, below);
    if (sign == 0) return (Bits(r) & 1) == 0 ? r : below;
    if (sign > 0) return r;
    r = below;
  }
}

// atan2 the long way: NaNs, zeros, infinities, points far from the
// origin's scale, and where the quick sum cannot tell the rounding.
[[gnu::noinline]] double SlowAtan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool left = std::signbit(x);
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  // On an axis or infinitely far: 0, pi/4 or pi/2 on the right, pi, 3pi/4
  // or pi/2 on the left (x = -0 counts as left).
  constexpr double RIGHT[] = {0.0, 0x1.921fb54442d18p-1, 0x1.921fb54442d18p+0};
  constexpr double LEFT[] = {0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+1, 0x1.921fb54442d18p+0};
  int axis = -1;
  if (ay == 0) {
    axis = 0;
  } else if (ax == 0) {
    axis = 2;
  } else if (std::isinf(ax)) {
    axis = std::isinf(ay) ? 1 : 0;
  } else if (std::isinf(ay)) {
    axis = 2;
  }
  double angle;
  const bool steep = ay > ax;
  // Along an axis as near as a double tells (before any scaling, which
  // could lose the smaller side): atan(ratio) is ratio, rounded, even
  // where that is below the smallest normal double.
  const double ratio = steep ? ax / ay : ay / ax;
  if (axis >= 0) {
    angle = left ? LEFT[axis] : RIGHT[axis];
  } else if (ratio < 0x1p-900) {
    angle = steep ? HALF_PI.hi : (left ? PI.hi : ratio);
  } else {
    // Scaled by a power of two (exactly) into a range where the ratio's
    // products neither overflow nor underflow (the smaller side stays at
    // least 2^-900 of the larger).
    double sy = ay, sx = ax;
    const double big = steep ? ay : ax;
    if (big > 0x1p500) {
      sy *= 0x1p-600;
      sx *= 0x1p-600;
    } else if (big < 0x1p-500) {
      sy *= 0x1p600;
      sx *= 0x1p600;
    }
    const double n = steep ? sx : sy;
    const double d = steep ? sy : sx;
    angle = Round(PositiveAtan2(n, d, n / d, 1 / d, steep, left));
  }
  return std::signbit(y) ? -angle : angle;
}

}  // namespace

double Sin(double x) {
  // Tiny angles (and zeros, which keep their sign): sin x = x - x^3/6 + ...
  // is within x^3/6 < 2^-54 |x| of x, nearer than the midpoint below x
  // (2^-54 |x| away at the least, where x is a power of two).
  const double a = std::fabs(x);
  if (!(a >= 0x1p-26 && a < REDUCTION_LIMIT)) return a < 0x1p-26 ? x : SlowSinOrCos(x, false);
  return SinOrCos<0>(x);
}

double Cos(double x) {
  if (!(std::fabs(x) < REDUCTION_LIMIT)) return SlowSinOrCos(x, true);
  return SinOrCos<64>(x);
}

double Tan(double x) {
  if (x == 0) return x;
  if (!std::isfinite(x)) return x - x;
  return Round(Divide(AccurateSinCosOf(x, false), AccurateSinCosOf(x, true)));
}

// atan2(y, x) for |x|, |y| in [2^-256, 2^256), without a branch on the
// quadrant or on which of |x|, |y| is the larger.
//
// With n, d the smaller and the larger of |x| and |y|, t = n/d in [0, 1],
// c = j/64 the nearest point to t and u = (n - c d) / (d + c n),
// atan t = atan c + atan u, |u| <= 1/128 (and a hair). The point's angle
// is then B + s atan t: B, s = 0, +1 (x >= 0 and flat), pi/2, -1 (steep),
// pi, -1 (x < 0 and flat) or pi/2, +1 (x < 0 and steep); it takes y's sign.
//
// The error, as a multiple of v = atan t (|u| <= 1.0001 v, as v >= 1/128
// for j > 0 and v is about u for j = 0):
// - n - c d is exact: c d as c (7 bits) times d's head (26 bits) and
//   rest (27 bits), both exact; n - c dh is exact (the two within a factor
//   of two for j > 0) and the TwoSum of the rest too. d + c n is off by
//   under 2^-77 of itself (c nl's rounding), so u by 2^-77 (2^-84 of v for
//   j > 0, 2^-77 for j = 0, then u = n/d exactly).
// - u as u1 + ul: u1 = num/den rounded twice, ul the rest from the exact
//   remainder num - u1 den (TwoProduct) over den: under 2^-103 of u.
// - atan u - u to u^9 (the next term under 2^-73.5 of u), with four and a
//   half roundings (u^2, u u^2, the inner sum, the product, -1/3's) of at
//   most u^3/3 <= 2^-15.58 |u|: 2^-66.4; ul left out of it: u^2 ul, 2^-65.
// - The low parts' sum, three roundings of under 2^-15.5 |u|: 2^-67; the
//   tables' atan c and B within 2^-106 of themselves.
// - B + s v is exact in its high parts (FastTwoSum: B >= 2v or B = 0) and
//   at least v.
// In all under 2^-64.3 of the answer; the test takes 2^-64, more than that
// by over 2^-10 of itself (CertainSum).
double Atan2(double y, double x) {
  constexpr uint64_t ABS = 0x7FFF'FFFF'FFFF'FFFF, SIGN = uint64_t{1} << 63, LOW = uint64_t{767} << 52;
  const uint64_t bx = Bits(x) & ABS, by = Bits(y) & ABS;
  // Both in [2^-256, 2^256): their bits less 2^-256's below 2^61.
  if (((bx - LOW) | (by - LOW)) >= uint64_t{1} << 61) return SlowAtan2(y, x);
  // Positive doubles order as their bits do.
  const bool steep = bx < by;
  const double n = FromBits(steep ? bx : by);
  const double d = FromBits(steep ? by : bx);
  constexpr double ROUNDER = 0x1.8p52;
  const double rounded = (n / d) * 64 + ROUNDER;
  const unsigned j = static_cast<unsigned>(Bits(rounded)) & 127;
  const double c = (rounded - ROUNDER) * (1.0 / 64);
  const double dh = FromBits(Bits(d) & HEAD_26);
  const double nh = FromBits(Bits(n) & HEAD_26);
  const DoubleDouble num = TwoSum(n - c * dh, -(c * (d - dh)));
  const DoubleDouble s = FastTwoSum(d, c * nh);
  const DoubleDouble den = FastTwoSum(s.hi, s.lo + c * (n - nh));
  const double inverse = 1 / den.hi;
  const double u = num.hi * inverse;
  const DoubleDouble ud = TwoProduct(u, den.hi);
  const double ul = ((num.hi - ud.hi) - ud.lo + num.lo - u * den.lo) * inverse;
  const double u2 = u * u;
  const double tail =
      u * u2 *
      (-0x1.5555555555555p-2 + u2 * (0x1.999999999999ap-3 + u2 * (-0x1.2492492492492p-3 + u2 * 0x1.c71c71c71c71cp-4)));
  const DoubleDouble at = ATAN_AT[j];
  const DoubleDouble h = FastTwoSum(at.hi, u);
  const double low = h.lo + at.lo + ul + tail;
  // B and s by quadrant: steep * 2 + (x < 0).
  struct Turn {
    DoubleDouble base;
    double sign;
  };
  static constexpr Turn TURNS[] = {{{0, 0}, 1}, {PI, -1}, {HALF_PI, -1}, {HALF_PI, 1}};
  const Turn& turn = TURNS[(steep ? 2 : 0) + (Bits(x) >> 63)];
  const DoubleDouble g = FastTwoSum(turn.base.hi, turn.sign * h.hi);
  const double gl = g.lo + turn.base.lo + turn.sign * low;
  double out;
  if (!CertainSum(g.hi, gl, std::fabs(g.hi) * 0x1p-64, out)) return SlowAtan2(y, x);
  return FromBits(Bits(out) ^ (Bits(y) & SIGN));
}

double Hypot(double x, double y) {
  constexpr uint64_t ABS = 0x7FFF'FFFF'FFFF'FFFF, LOW = uint64_t{767} << 52;
  constexpr uint64_t MANTISSA = 0x000F'FFFF'FFFF'FFFF;
  // Both sides' sizes in [2^-256, 2^256): their bits less 2^-256's below 2^61.
  if ((((Bits(x) & ABS) - LOW) | ((Bits(y) & ABS) - LOW)) >= uint64_t{1} << 61) return SlowHypot(x, y);
  // S = x^2 + y^2 and sh its rounding as the sum of the rounded squares:
  // |S - sh| <= 1.5 ulp(sh), so the length z = sqrt(S) is within 1.06 u of
  // sqrt(sh) (u the gap between doubles at r), and r = sqrt(sh) rounded
  // within 1.56 u of z. Away from a power of two the answer is then
  // r + k u, |k| <= 2, as z lies beyond the midpoints r + u/2, r + 3u/2,
  // r - u/2, r - 3u/2; with D = S - r^2 and T = r u (exact), those are
  // D > T + u^2/4, D > 3T + 9u^2/4, D < -T + u^2/4, D < -3T + 9u^2/4.
  const double sh = x * x + y * y;
  const double r = std::sqrt(sh);
  // S - sh: sh's own rounding error (a TwoSum's, exact) and the squares'
  // rests, each within 2^-103.4 of its square; so within 2^-102.4 S.
  const DoubleDouble xx = SquareOfHalves(x);
  const DoubleDouble yy = SquareOfHalves(y);
  const double bb = sh - xx.hi;
  const double rest = ((xx.hi - (sh - bb)) + (yy.hi - bb)) + (xx.lo + yy.lo);
  // sh - r^2 from r's halves (head of 26 bits): sh - head^2 is exact (the
  // two within a factor of two) and so is the difference with 2 head tail
  // (under 2^-48 r^2, on a grid of 2^-76 r^2); tail^2 is rounded. D is
  // under 2^-50.3 S and its roundings under 2^-101.4 S.
  const uint64_t bits = Bits(r);
  const double head = FromBits(bits & HEAD_26);
  const double tail = r - head;
  const double D = ((sh - head * head) - (head + head) * tail) + (rest - tail * tail);
  const double T = r * (FromBits(bits & 0x7FF0'0000'0000'0000) * 0x1p-52);
  const double a = std::fabs(D);
  const double beyond1 = a - T;
  const double beyond3 = a - 3 * T;
  // D's error, the roundings of 3T and of the two differences, and the
  // u^2 terms left out are under 2^-100.5 S: past the margin the
  // differences have the signs of the true ones. Nearer a midpoint (about
  // once in 2^44) or next to a power of two, exact comparisons.
  const double margin = sh * 0x1p-99;
  const bool nearPowerOfTwo = (((bits & MANTISSA) + 2) & MANTISSA) < 4;
  if (nearPowerOfTwo || !(std::fabs(beyond1) > margin && std::fabs(beyond3) > margin)) {
    return RoundedRoot(x, y, r);
  }
  // Without a branch (the answer is r about half the time): the
  // differences' sign bits count the midpoints passed, D's gives the way.
  const uint64_t steps = ((Bits(beyond1) >> 63) ^ 1) + ((Bits(beyond3) >> 63) ^ 1);
  const uint64_t down = static_cast<uint64_t>(static_cast<int64_t>(Bits(D)) >> 63);
  return FromBits(bits + ((steps ^ down) - down));
}

}  // namespace zelk::math
