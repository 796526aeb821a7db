#pragma once
#include <cstddef>
#include <algorithm>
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

}  // namespace orvel
