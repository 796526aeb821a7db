#pragma once
#include <cstddef>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvel {

struct MemoryRange {
  std::uintptr_t start;
  std::size_t length;
};

// The whole pages of `page` bytes inside [address, address + length): what the
// system may be asked to handle without touching a neighbour's page. None when
// no whole page lies inside.
inline std::optional<MemoryRange> whole_pages(std::uintptr_t address, std::size_t length, std::size_t page) {
  if (page == 0 || address > UINTPTR_MAX - length) return std::nullopt;
  std::uintptr_t start = (address + page - 1) / page * page;
  std::uintptr_t end = (address + length) / page * page;
  if (start < address || end <= start) return std::nullopt;
  return MemoryRange{start, static_cast<std::size_t>(end - start)};
}

// The order in which a thread makes `whole` (whole pages) ready: first the spans
// asked for, given as [offset, length] in bytes from `from` (the memory's first
// byte as the page sees it) and widened to the pages they touch inside `whole`,
// in the order given; then `whole` itself, of which the spans already made ready
// cost little. Spans that are not numbers, or lie outside, are left out.
inline std::vector<MemoryRange> preparation_order(MemoryRange whole, std::uintptr_t from,
                                                  const std::vector<std::pair<double, double>>& asked,
                                                  std::size_t page) {
  std::vector<MemoryRange> out;
  const std::uintptr_t end = whole.start + whole.length;
  if (page == 0) return out;
  for (const auto& [offset, length] : asked) {
    // NaN fails both comparisons: only finite spans inside the address range go on.
    if (!(offset >= 0 && length > 0 && offset + length <= static_cast<double>(UINTPTR_MAX - from))) continue;
    std::uintptr_t first = from + static_cast<std::uintptr_t>(offset);
    std::uintptr_t last = first + static_cast<std::uintptr_t>(length);
    first = std::max(whole.start, first / page * page);
    last = std::min(end, (last + page - 1) / page * page);
    if (first < last) out.push_back({first, static_cast<std::size_t>(last - first)});
  }
  out.push_back(whole);
  return out;
}

// Makes every page of `range` (whole pages of `page` bytes) the process's own, as a
// store would, changing no byte. A page's first byte is swapped from 0 to 0: a page
// never written reads 0 and the swap is a store, which gets the page its memory (a
// load would map the system's shared page of zeros and fault again at the first
// store); a byte that is not 0 was stored, so its page is there already. Being an
// atomic swap, it keeps a byte another thread stores meanwhile. Unlike asking the
// system to populate the range (MADV_POPULATE_WRITE), which holds the lock on the
// process's whole address space while it works, each fault here locks only its own
// mapping: a thread that maps or unmaps memory meanwhile (the page's script engine,
// all the time) does not wait for it. The range must stay mapped while this runs.
inline void touch_pages(MemoryRange range, std::size_t page) {
  if (page == 0) return;
  for (std::uintptr_t at = range.start; at - range.start < range.length; at += page) {
    unsigned char expected = 0;
    std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(at))
        .compare_exchange_strong(expected, 0, std::memory_order_relaxed);
  }
}

}  // namespace orvel
