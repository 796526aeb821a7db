#pragma once
#include <string>
#include <string_view>

namespace orvel {

// Turns every "%XX" (hex, either case) into its byte; a "%" without two hex
// digits after it and "+" stay as they are. The bytes are kept as they come
// (file names are bytes, in whatever encoding they were made).
std::string percent_decode_bytes(std::string_view text);

// percent_decode_bytes, then read as UTF-8 with invalid sequences replaced by U+FFFD.
std::string percent_decode(std::string_view text);

// Keeps A-Z, a-z, 0-9, "-", ".", "_" and "~"; every other byte becomes "%XX"
// with upper-case hex digits.
std::string percent_encode(std::string_view text);

// Replaces every invalid UTF-8 sequence by U+FFFD (one per maximal invalid subpart).
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvel
