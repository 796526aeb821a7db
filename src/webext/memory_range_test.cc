#include "webext/memory_range.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvel
