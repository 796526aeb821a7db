/*
 * Builds the record of the program's names and version, and parses semantic version text. The
 * compiled-in version goes through the same parser as other text, and the process aborts if it
 * does not parse. Start-up code can build the record on a thread with a larger stack, where a
 * failure to create the thread ends the process with exit code 1.
 */
#include "main/app_identity.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/big_stack_thread.h"

namespace orvel {
namespace {

constexpr std::string_view kVersion = "1.0.27";
constexpr std::size_t kIdentityStackBytes = 8 * 1024 * 1024;

// Accepts "rc.1", but refuses an empty text, a dot at either end and two dots in a row.
bool is_identifier_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
    if (!ok || text.front() == '.' || text.back() == '.') return false;
  }
  return text.find("..") == std::string_view::npos;
}

// Refuses leading zeros, so "0" passes and "01" does not. Trailing characters and values too large
// for unsigned long are refused too.
std::optional<unsigned long> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  unsigned long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer out;
  // The build part is cut off first because it may itself contain a dash: in "1.0.0+a-b" the build
  // is "a-b" and there is no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    out.build = std::string(text.substr(plus + 1));
    if (!is_identifier_text(out.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    out.pre_release = std::string(text.substr(dash + 1));
    if (!is_identifier_text(out.pre_release)) return std::nullopt;
    text = text.substr(0, dash);
  }
  unsigned long* parts[] = {&out.major, &out.minor, &out.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *parts[i] = *number;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return out;
}

AppContext generate_app_context() {
  auto version = parse_semver(kVersion);
  if (!version) std::abort();  // the compiled-in version is malformed: a build fault
  return AppContext{
      .product_name = std::string(kProductName),
      .exe_name = "OrvelDicomViewer",
      .package_name = "orvel-dicom-viewer",
      .version_text = std::string(kVersion),
      .version = *version,
      .identifier = std::string(kAppIdentifier),
  };
}

AppContext build_context_on_big_stack() {
  AppContext context;
  // The lambda fills the local `context` by reference, so the work must have finished when this
  // call returns.
  if (auto error = run_on_thread_with_stack(kIdentityStackBytes, [&] { context = generate_app_context(); })) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", error->c_str());
    std::exit(1);
  }
  return context;
}

}  // namespace orvel
