#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// The paper a page asks its next print to use, in inches (after orientation).
// The web view's print dialog does not take the size from the document's
// @page rule, so the page names it through the bridge before printing.
struct PaperInches {
  double width = 0;
  double height = 0;
};

// "8.27x11.69" -> 8.27 by 11.69 inches; none for anything else or for a
// side outside 1 to 100 inches.
std::optional<PaperInches> parse_paper(std::string_view text);

// The paper each window's page asked for last; safe from any thread.
class PrintPapers {
 public:
  void set(const std::string& label, PaperInches paper);
  std::optional<PaperInches> get(const std::string& label) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PaperInches> papers_;
};

}  // namespace orvel
