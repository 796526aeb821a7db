#pragma once
// The page margins a page asks for when it prints.
#include <array>
#include <optional>
#include <string_view>

namespace orvel {

// The script that reads them: the report editor's page margins (top,
// right, bottom, left, as CSS lengths), or '' on any other page.
inline constexpr const char* kPrintMarginsScript =
    "(function () { if (!document.getElementById('orvelPageCss')) return '';"
    " var s = getComputedStyle(document.documentElement);"
    " return ['--mt', '--mr', '--mb', '--ml'].map(function (n) { return s.getPropertyValue(n).trim() || '0pt'; })"
    ".join(' '); })()";

// Four CSS lengths (pt, px, in, cm, mm; a bare 0) as points, top, right,
// bottom, left; nothing when the text is not four such lengths or a length
// is negative or absurd (over 1000 pt).
std::optional<std::array<double, 4>> parse_print_margins(std::string_view text);

}  // namespace orvel
