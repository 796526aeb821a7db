/*
 * Splits the text at spaces and converts each word to points, giving up at the first word that is
 * not an accepted length or at a fifth word.
 */
#include "main/print_margins.h"

#include <charconv>
#include <string>

namespace orvel {
namespace {

constexpr double kMaxMarginPt = 1000;

struct Unit {
  std::string_view name;
  double points;
};
constexpr Unit kUnits[] = {{"pt", 1}, {"px", 0.75}, {"in", 72}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}};

std::optional<double> length_points(std::string_view word) {
  double value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end == word.data()) return std::nullopt;
  std::string_view unit(end, word.data() + word.size() - end);
  // Stays at -1 when no unit matches, so the range check below also refuses unknown units such as
  // em.
  double points = -1;
  if (unit.empty()) {
    if (value != 0) return std::nullopt;
    points = 0;
  }
  for (const Unit& u : kUnits)
    if (unit == u.name) points = value * u.points;
  if (points < 0 || points > kMaxMarginPt) return std::nullopt;
  return points;
}

}  // namespace

std::optional<std::array<double, 4>> parse_print_margins(std::string_view text) {
  std::array<double, 4> out{};
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of spaces, leading and trailing ones included, never make an empty word.
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    // Checked before the write, since a fifth word would land past the end of the array.
    if (count == 4) return std::nullopt;
    auto points = length_points(text.substr(at, end - at));
    if (!points) return std::nullopt;
    out[count++] = *points;
    at = end;
  }
  if (count != 4) return std::nullopt;
  return out;
}

}  // namespace orvel
