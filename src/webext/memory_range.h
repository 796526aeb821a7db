#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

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

}  // namespace orvel
