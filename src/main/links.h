#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "main/windows.h"

namespace orvel {

// The parts of an absolute URL; the query and fragment keep the difference
// between "absent" and "empty".
struct UrlParts {
  std::string scheme;  // lower-cased
  std::string host;    // lower-cased, without user info and port
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Splits an absolute URL; none when it has no valid scheme.
std::optional<UrlParts> parse_url(std::string_view url);

// What a page's request for a new window turns into.
struct LinkAction {
  enum class Kind { kIgnore, kReportsWindow, kPageWindow, kDefaultHandler };
  Kind kind = Kind::kIgnore;
  std::string target;  // page path with query and fragment, or the link for the default handler
};
LinkAction classify_link(std::string_view url);

// Carries out a refused new-window request: application links open the
// "reports" or a new "page<n>" window, web and mail links go to the default
// handler, anything else is ignored. Main thread.
void open_link(WindowShell& shell, std::string_view url);

// What happens to a navigation inside a window. Every frame stays on the
// application: pages of other origins must never share a window (and so the
// bridge) with it.
enum class NavigationVerdict { kAllow, kDefaultHandler, kRefuse };
NavigationVerdict decide_navigation(std::string_view url, bool user_initiated);

}  // namespace orvel
