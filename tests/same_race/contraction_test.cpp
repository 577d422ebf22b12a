// The game's floating point rounds each product and each sum on its own,
// as the source writes them: no build fuses a*b + c into one rounding. The
// inputs pass through volatile so that the sums are worked out at run time,
// by the instructions this build chose.
#include <gtest/gtest.h>

#include <cmath>

namespace {

template <typename T>
struct MulAdd {
  T a, b, c;
};

// a*b is 1 - 2^-2k exactly; that rounds to 1, so a*b + c is 0 unfused and
// -2^-2k fused.
template <typename T>
void expect_unfused(T near_one_step) {
  volatile T va = T(1) + near_one_step;
  volatile T vb = T(1) - near_one_step;
  volatile T vc = T(-1);
  const MulAdd<T> in{va, vb, vc};
  const T written = in.a * in.b + in.c;
  const T fused = std::fma(in.a, in.b, in.c);
  EXPECT_EQ(fused, -near_one_step * near_one_step) << "std::fma rounds once";
  EXPECT_EQ(written, T(0)) << "this build fused a*b + c into one rounding (-ffp-contract)";
}

TEST(Contraction, ProductAndSumRoundApartInDouble) { expect_unfused(0x1p-30); }

TEST(Contraction, ProductAndSumRoundApartInFloat) { expect_unfused(0x1p-13f); }

// The same in the other shapes the car's motion takes: a sum of products,
// and a product taken from a number.
TEST(Contraction, SumsAndDifferencesOfProductsRoundApart) {
  volatile double va = 1.0 + 0x1p-30, vb = 1.0 - 0x1p-30, vc = -1.0, vd = 1.0;
  const double a = va, b = vb, c = vc, d = vd;
  const double sum_of_products = a * b + c * d;
  EXPECT_EQ(sum_of_products, 0.0) << "this build fused a sum of products";
  const double difference = d - a * b;
  EXPECT_EQ(difference, 0.0) << "this build fused d - a*b";
}

}  // namespace
