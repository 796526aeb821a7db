#pragma once

namespace orvel {

// The message the host sends a page's web process with the files it hands to
// that page: an array of (token, local path). Shared by the host and the web
// extension that reads the files.
inline constexpr const char* kFilesMessage = "orvel-handed-over-files";
inline constexpr const char* kFilesMessageType = "a(ss)";

// The file name of the web extension, in its folder beside the program.
inline constexpr const char* kFileReaderLibrary = "liborvel-file-reader.so";

}  // namespace orvel
