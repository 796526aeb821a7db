#pragma once
// Which spelling dictionaries the report editor checks against.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Reports are written in English whatever the desktop's language.
inline constexpr std::string_view kReportLanguage = "en_US";

// The dictionaries to use, in order: the desktop's languages (locale names
// such as "de_DE.UTF-8" or "en_GB@euro", encoding and modifier dropped;
// "C" and "POSIX" skipped), then the report language, each once and only
// when `has_dictionary` finds it installed.
std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names,
                                         const std::function<bool(const std::string&)>& has_dictionary);

}  // namespace orvel
