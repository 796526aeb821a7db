/*
 * Checks the accepted units and the order of the margins, then a list of texts that must be
 * refused as a whole.
 */
#include "main/print_margins.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(PrintMargins, reads_four_lengths_as_points_top_right_bottom_left) {
  auto m = parse_print_margins("72pt 54pt 36pt 0");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (std::array<double, 4>{72, 54, 36, 0}));
  auto units = parse_print_margins("96px 1in 2.54cm 25.4mm");
  ASSERT_TRUE(units);
  // A tolerance is needed because factors such as 72 / 2.54 are rounded in binary.
  for (double v : *units) EXPECT_NEAR(v, 72, 1e-9);
}

TEST(PrintMargins, refuses_anything_else) {
  for (const char* bad : {"", "72pt 54pt 54pt", "1pt 2pt 3pt 4pt 5pt", "-5pt 0 0 0", "5000pt 0 0 0", "12em 0 0 0",
                          "12 0 0 0", "abc 0 0 0", "72ptx 0 0 0"}) {
    EXPECT_FALSE(parse_print_margins(bad)) << bad;
  }
}

}  // namespace
}  // namespace orvel
