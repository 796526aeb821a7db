#include "webext/memory_range.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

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

// The process's resident pages (the second field of /proc/self/statm).
std::size_t resident_pages() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident;
}

TEST(TouchPages, FaultsTheRangeInForWritingAndKeepsEveryByteEvenOnesAnotherThreadStoresMeanwhile) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 2048;
  const std::size_t length = kPages * page;
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  ::madvise(mapped, length, MADV_NOHUGEPAGE);  // page by page, as the count below expects
  auto* bytes = static_cast<unsigned char*>(mapped);
  const auto at = [&](std::size_t i) { return std::atomic_ref<unsigned char>(bytes[i]); };
  // The first pages hold values already; the second half's first bytes are stored while the range is touched.
  for (std::size_t p = 0; p < 16; ++p) at(p * page + 7).store(static_cast<unsigned char>(p + 1));
  const std::size_t before = resident_pages();
  std::thread writer([&] {
    for (int round = 0; round < 4; ++round)
      for (std::size_t p = kPages / 2; p < kPages; ++p)
        at(p * page).store(static_cast<unsigned char>(p % 250 + 1), std::memory_order_relaxed);
  });
  touch_pages({reinterpret_cast<std::uintptr_t>(mapped), length}, page);
  writer.join();
  // Written to, not merely read: a page only read from is the system's shared page of zeros, not ours.
  EXPECT_GE(resident_pages() - before, (kPages - 16) * 9 / 10);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t p = i / page;
    unsigned char want = 0;
    if (p < 16 && i % page == 7) want = static_cast<unsigned char>(p + 1);
    if (p >= kPages / 2 && i % page == 0) want = static_cast<unsigned char>(p % 250 + 1);
    changed += bytes[i] != want;
  }
  EXPECT_EQ(changed, 0u);
  ::munmap(mapped, length);
}

}  // namespace
}  // namespace orvel
