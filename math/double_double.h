// Numbers of about 106 bits as the unevaluated sum of two doubles, high and
// low (|low| at most half an ulp of high), built of plain IEEE-754 sums and
// products alone: every CPU rounds those alike, so these give the same bits
// everywhere. They need the game's build flags: no fused multiply-add.
#pragma once

namespace zelk::math {

struct DoubleDouble {
  double hi = 0;
  double lo = 0;
};

// a + b exactly, as the rounded sum and its error (any a and b).
constexpr DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// The same when |a| >= |b| (or a is 0).
constexpr DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a split into two halves of 26 bits each (Veltkamp), so that products of
// halves are exact.
constexpr DoubleDouble Split(double a) {
  constexpr double SPLITTER = 134217729.0;  // 2^27 + 1
  const double t = SPLITTER * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// a * b exactly, as the rounded product and its error (Dekker), for
// products far from overflow and underflow.
constexpr DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = Split(a);
  const DoubleDouble y = Split(b);
  const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
  return {p, e};
}

// a * a exactly, the same way with one split.
constexpr DoubleDouble TwoSquare(double a) {
  const double p = a * a;
  const DoubleDouble x = Split(a);
  const double e = ((x.hi * x.hi - p) + 2 * x.hi * x.lo) + x.lo * x.lo;
  return {p, e};
}

constexpr DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = TwoSum(a.hi, b.hi);
  const DoubleDouble t = TwoSum(a.lo, b.lo);
  DoubleDouble r = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(r.hi, r.lo + t.lo);
}

constexpr DoubleDouble Add(DoubleDouble a, double b) {
  const DoubleDouble s = TwoSum(a.hi, b);
  return FastTwoSum(s.hi, s.lo + a.lo);
}

constexpr DoubleDouble Negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

constexpr DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DoubleDouble Multiply(DoubleDouble a, double b) {
  const DoubleDouble p = TwoProduct(a.hi, b);
  return FastTwoSum(p.hi, p.lo + a.lo * b);
}

constexpr DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  // The remainder a - q1 * b, then a second quotient digit, then a third.
  DoubleDouble r = Add(a, Negate(Multiply(b, q1)));
  const double q2 = r.hi / b.hi;
  r = Add(r, Negate(Multiply(b, q2)));
  const double q3 = r.hi / b.hi;
  return Add(FastTwoSum(q1, q2), q3);
}

}  // namespace zelk::math
