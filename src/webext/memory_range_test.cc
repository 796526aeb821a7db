#include "webext/memory_range.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvel {
namespace {

TEST(WholePages, KeepsOnlyThePagesLyingWhollyInside) {
  constexpr std::size_t kPage = 4096;
  struct Case {
    std::uintptr_t address;
    std::size_t length;
    std::optional<std::pair<std::uintptr_t, std::size_t>> want;
  };
  const Case cases[] = {
      {0x10000, 3 * kPage, std::pair<std::uintptr_t, std::size_t>{0x10000, 3 * kPage}},  // aligned
      {0x10010, 3 * kPage, std::pair<std::uintptr_t, std::size_t>{0x11000, 2 * kPage}},  // both ends cut
      {0x10010, kPage, std::nullopt},                                                      // no whole page
      {0x10000, 0, std::nullopt},
      {UINTPTR_MAX - 10, 100, std::nullopt},  // wraps around
  };
  for (const Case& c : cases) {
    auto got = whole_pages(c.address, c.length, kPage);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.address << " " << c.length;
    if (got) {
      EXPECT_EQ(std::make_pair(got->start, got->length), *c.want) << c.address;
    }
  }
  EXPECT_FALSE(whole_pages(0x10000, kPage, 0));
}

TEST(PreparationOrder, TheSpansAskedForComeFirstWidenedToTheirPagesThenTheWhole) {
  constexpr std::size_t kPage = 4096;
  const MemoryRange whole{0x10000, 16 * kPage};
  const std::uintptr_t from = 0x10000 - 100;  // the memory as the page sees it starts mid-page
  struct Case {
    std::vector<std::pair<double, double>> asked;
    std::vector<std::pair<std::uintptr_t, std::size_t>> want;
  };
  const auto all = std::pair<std::uintptr_t, std::size_t>{whole.start, whole.length};
  const Case cases[] = {
      {{}, {all}},
      // The middle first, then the start: each widened to whole pages.
      {{{100 + 8 * kPage + 10, 2 * kPage}, {100, 10}},
       {{0x10000 + 8 * kPage, 3 * kPage}, {0x10000, kPage}, all}},
      // Cut to the whole pages of the memory; outside it, empty, negative or not a number: left out.
      {{{0, 200}, {100 + 15 * kPage, 5 * kPage}, {100 + 40 * kPage, kPage}, {500, 0}, {-1, 10}, {NAN, 10}, {10, INFINITY}},
       {{0x10000, kPage}, {0x10000 + 15 * kPage, kPage}, all}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::uintptr_t, std::size_t>> got;
    for (const MemoryRange& r : preparation_order(whole, from, c.asked, kPage)) got.emplace_back(r.start, r.length);
    EXPECT_EQ(got, c.want) << c.asked.size();
  }
}

}  // namespace
}  // namespace orvel
