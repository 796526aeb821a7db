/*
 * Checks parse_paper against a table of good and bad texts, and PrintPapers for overwriting,
 * separate windows and unknown labels.
 */
#include "native/print_paper.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// For an invalid text the two sides are not looked at, so those rows hold zeros.
struct PaperCase {
  const char* text;
  bool valid;
  double width;
  double height;
};

class ParsePaperTest : public ::testing::TestWithParam<PaperCase> {};

TEST_P(ParsePaperTest, reads_width_by_height_in_inches) {
  const PaperCase& c = GetParam();
  auto paper = parse_paper(c.text);
  ASSERT_EQ(paper.has_value(), c.valid) << c.text;
  if (!paper) return;
  EXPECT_DOUBLE_EQ(paper->width, c.width);
  EXPECT_DOUBLE_EQ(paper->height, c.height);
}

// The bad rows cover a missing separator, an empty side, sides outside 1 to 100, a trailing blank,
// "nan", which the number parser itself accepts, and a negative side.
INSTANTIATE_TEST_SUITE_P(Cases, ParsePaperTest, ::testing::Values(
    PaperCase{"8.27x11.69", true, 8.27, 11.69},
    PaperCase{"17x14", true, 17, 14},
    PaperCase{"8.27", false, 0, 0},
    PaperCase{"8.27x", false, 0, 0},
    PaperCase{"x11", false, 0, 0},
    PaperCase{"0.5x11", false, 0, 0},
    PaperCase{"8x1000", false, 0, 0},
    PaperCase{"8x11 ", false, 0, 0},
    PaperCase{"nanx11", false, 0, 0},
    PaperCase{"-8x11", false, 0, 0}),
    [](const ::testing::TestParamInfo<PaperCase>& info) { return "case" + std::to_string(info.index); });

// The second set for "main" swaps the sides, so a width of 11.69 proves the later paper won.
TEST(PrintPapersTest, keeps_the_last_paper_per_window) {
  PrintPapers papers;
  EXPECT_FALSE(papers.get("main"));
  papers.set("main", {8.27, 11.69});
  papers.set("main", {11.69, 8.27});
  papers.set("viewer2", {14, 17});
  EXPECT_DOUBLE_EQ(papers.get("main")->width, 11.69);
  EXPECT_DOUBLE_EQ(papers.get("viewer2")->height, 17);
  EXPECT_FALSE(papers.get("reports"));
}

}  // namespace
}  // namespace orvel
