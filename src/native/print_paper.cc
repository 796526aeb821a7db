/*
 * Turns a text such as "17x14" into a paper size and keeps, under a mutex, the size last set for
 * each window label.
 */
#include "native/print_paper.h"

#include <charconv>

namespace orvel {
namespace {

constexpr double kMinInches = 1;
constexpr double kMaxInches = 100;

std::optional<double> parse_side(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "11 " fails at != end. The range
  // test is negated because comparisons with nan are false, which refuses nan too.
  if (error != std::errc() || at != end || !(value >= kMinInches && value <= kMaxInches)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PaperInches> parse_paper(std::string_view text) {
  auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = parse_side(text.substr(0, x));
  auto height = parse_side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return PaperInches{*width, *height};
}

void PrintPapers::set(const std::string& label, PaperInches paper) {
  std::lock_guard lock(mutex_);
  papers_[label] = paper;
}

std::optional<PaperInches> PrintPapers::get(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = papers_.find(label);
  if (it == papers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace orvel
