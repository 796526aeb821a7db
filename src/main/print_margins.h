#pragma once
// The page margins the report editor asks for when it prints.
#include <array>
#include <optional>
#include <string_view>

namespace orvel {

// Four CSS lengths (pt, px, in, cm, mm; a bare 0) as points, top, right,
// bottom, left; nothing when the text is not four such lengths or a length
// is negative or absurd (over 1000 pt).
std::optional<std::array<double, 4>> parse_print_margins(std::string_view text);

}  // namespace orvel
