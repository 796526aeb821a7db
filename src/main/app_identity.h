#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

struct SemVer {
  unsigned long major = 0;
  unsigned long minor = 0;
  unsigned long patch = 0;
  std::string pre_release;  // text after "-", empty when absent
  std::string build;        // text after "+", empty when absent
};

// The program's identity, built once at start-up and read-only afterwards.
struct AppContext {
  std::string product_name;
  std::string exe_name;
  std::string package_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
};

inline constexpr std::string_view kAppIdentifier = "in.orvel.dicomviewer";
inline constexpr std::string_view kProductName = "Orvel DICOM Viewer";

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; none when the text is not a semantic version.
std::optional<SemVer> parse_semver(std::string_view text);

// The identity record.
AppContext generate_app_context();

// Builds the identity on a thread with an 8 MiB stack; ends the process when
// that thread cannot be created.
AppContext build_context_on_big_stack();

}  // namespace orvel
