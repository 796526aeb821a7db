#pragma once
#include <cmath>
#include <cstdint>
#include <optional>

namespace orvel {

// The largest single read the page may ask for: an ArrayBuffer the engine
// can always allocate, and more than any one DICOM file the viewer reads whole.
inline constexpr double kMaxReadBytes = 1u << 30;

struct FileSpan {
  std::uint64_t offset;
  std::uint64_t length;
};

// The bytes [offset, offset + length) of a file of `file_size` bytes, as the
// page asked for them in JavaScript numbers; none when either is not a whole
// number, is negative, is too large, or the span runs past the end of the file.
inline std::optional<FileSpan> file_span(double offset, double length, std::uint64_t file_size) {
  if (!(offset >= 0 && length >= 0 && length <= kMaxReadBytes && offset <= static_cast<double>(file_size)))
    return std::nullopt;
  if (std::trunc(offset) != offset || std::trunc(length) != length) return std::nullopt;
  auto at = static_cast<std::uint64_t>(offset);
  auto count = static_cast<std::uint64_t>(length);
  if (count > file_size - at) return std::nullopt;
  return FileSpan{at, count};
}

}  // namespace orvel
