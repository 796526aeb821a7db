/*
 * Turns locale names into an ordered list of installed dictionaries without duplicates, trying the
 * report language last.
 */
#include "main/spell_languages.h"

#include <algorithm>

namespace orvel {

std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names,
                                         const std::function<bool(const std::string&)>& has_dictionary) {
  std::vector<std::string> out;
  auto add = [&](std::string name) {
    if (name.empty() || name == "C" || name == "POSIX") return;
    if (std::find(out.begin(), out.end(), name) != out.end()) return;
    if (has_dictionary(name)) out.push_back(std::move(name));
  };
  // Without a "." or "@" the search gives npos, and substr then keeps the whole name.
  for (const std::string& locale : locale_names) add(locale.substr(0, locale.find_first_of(".@")));
  add(std::string(kReportLanguage));
  return out;
}

}  // namespace orvel
