/*
 * Splits URLs and decides from their parts where a link or a navigation goes. New-window requests
 * pass through classify_link, which only names an action, and open_link, which carries it out on
 * the shell. Navigations inside a window take a separate, stricter path that returns a verdict and
 * acts on nothing. Both start from parse_url, and text it cannot split is ignored or refused.
 */
#include "main/links.h"

#include <algorithm>
#include <cctype>

namespace orvel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_app_link(const UrlParts& url) { return url.scheme == "orvelapp" || url.host == "orvelapp.localhost"; }

bool is_web_or_mail(const UrlParts& url) {
  return url.scheme == "http" || url.scheme == "https" || url.scheme == "mailto";
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
  auto colon = url.find(':');
  // A colon at 0 would leave an empty scheme, and scheme[0] below needs one character.
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;

  UrlParts parts;
  parts.scheme = lower(scheme);
  std::string_view rest = url.substr(colon + 1);
  // The fragment goes first because it may contain a "?": "/a#b?c" has the fragment "b?c" and no
  // query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.starts_with('[')) authority = authority.substr(0, authority.find(':'));
    parts.host = lower(authority);
    parts.path = rest.empty() ? "/" : std::string(rest);
  } else {
    parts.path = std::string(rest);
  }
  return parts;
}

LinkAction classify_link(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return {};
  if (is_app_link(*url)) {
    std::string target = url->path.empty() ? "/" : url->path;
    if (url->query) target += "?" + *url->query;
    if (url->fragment) target += "#" + *url->fragment;
    auto kind = url->path.starts_with("/reports") ? LinkAction::Kind::kReportsWindow : LinkAction::Kind::kPageWindow;
    return {kind, std::move(target)};
  }
  // Hands on the text as given: the parsed parts have lost the port, the user info and the
  // original case.
  if (is_web_or_mail(*url)) return {LinkAction::Kind::kDefaultHandler, std::string(text)};
  return {};
}

void open_link(WindowShell& shell, std::string_view url) {
  LinkAction action = classify_link(url);
  switch (action.kind) {
    case LinkAction::Kind::kReportsWindow: open_window(shell, reports_window_spec(action.target)); break;
    case LinkAction::Kind::kPageWindow: open_window(shell, page_window_spec(action.target)); break;
    case LinkAction::Kind::kDefaultHandler: shell.open_with_default_handler(action.target); break;
    case LinkAction::Kind::kIgnore: break;
  }
}

NavigationVerdict decide_navigation(std::string_view text, bool user_initiated) {
  auto url = parse_url(text);
  if (!url) return NavigationVerdict::kRefuse;
  if (url->scheme == "orvelapp") return NavigationVerdict::kAllow;
  // Blank and srcdoc documents and blob: URLs the application made itself
  // carry the application's own content.
  if (url->scheme == "about" && (url->path == "blank" || url->path == "srcdoc")) return NavigationVerdict::kAllow;
  // What follows "blob:" does not start with "//", so parse_url leaves the inner address in the
  // path with its case kept. The final slash in the prefix stops a longer host such as
  // "localhost.example" from matching.
  if (url->scheme == "blob" && lower(url->path).starts_with("orvelapp://localhost/")) return NavigationVerdict::kAllow;
  // A link the user chose leaves for the browser or mail program; a page
  // cannot send the user there on its own.
  if (is_web_or_mail(*url) && user_initiated) return NavigationVerdict::kDefaultHandler;
  return NavigationVerdict::kRefuse;
}

}  // namespace orvel
