/*
 * Runs spell_languages over a table of desktops, each with its locale names, the set of installed
 * dictionaries and the exact list expected, order included.
 */
#include "main/spell_languages.h"

#include <gtest/gtest.h>

#include <set>

namespace orvel {
namespace {

struct SpellCase {
  const char* name;
  std::vector<std::string> locales;
  std::set<std::string> installed;
  std::vector<std::string> want;
};

class SpellLanguages : public testing::TestWithParam<SpellCase> {};

TEST_P(SpellLanguages, picks_installed_dictionaries_desktop_first) {
  const SpellCase& c = GetParam();
  auto has = [&](const std::string& lang) { return c.installed.contains(lang); };
  EXPECT_EQ(spell_languages(c.locales, has), c.want);
}

// In the first case both encoded names shorten to "en_US", which is added once; "en" is not
// installed, "C" is skipped, and the final report language is already there. "de_DE.UTF-8@euro" is
// cut at its first separator, the dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellLanguages,
    testing::Values(
        SpellCase{"english_desktop", {"en_US.UTF-8", "en_US.utf8", "en_US", "en", "C"}, {"en_US"}, {"en_US"}},
        SpellCase{"german_desktop_keeps_english", {"de_DE.UTF-8@euro", "de_DE", "de", "C"}, {"de_DE", "en_US"},
                  {"de_DE", "en_US"}},
        SpellCase{"missing_dictionaries_are_left_out", {"fr_FR.UTF-8", "fr"}, {"en_US"}, {"en_US"}},
        SpellCase{"nothing_installed", {"en_GB.UTF-8"}, {}, {}},
        SpellCase{"c_locale_only", {"C", "POSIX"}, {"en_US"}, {"en_US"}}),
    [](const testing::TestParamInfo<SpellCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel
