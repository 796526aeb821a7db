/*
 * Works out a content type from a path's extension or, for embedded assets, from the leading bytes
 * as well. The asset route tries the ".wasm" ending, the signatures and a short table of its own
 * before it falls back to mime_for_path. The same extension can therefore give two answers: "ico"
 * is image/vnd.microsoft.icon for an asset and image/x-icon otherwise, and "css" carries a charset
 * only in the general table.
 */
#include "main/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace orvel {
namespace {

using TypeRow = std::pair<std::string_view, std::string_view>;

// Keys must be lower case and without the dot, since they are compared as they stand with what
// lower_extension returns.
constexpr std::array kTypesByExtension = {
    TypeRow{"js", "text/javascript; charset=utf-8"}, TypeRow{"htm", "text/html; charset=utf-8"},
    TypeRow{"html", "text/html; charset=utf-8"},     TypeRow{"css", "text/css; charset=utf-8"},
    TypeRow{"png", "image/png"},                     TypeRow{"jpg", "image/jpeg"},
    TypeRow{"jpeg", "image/jpeg"},                   TypeRow{"svg", "image/svg+xml"},
    TypeRow{"txt", "text/plain; charset=utf-8"},     TypeRow{"zip", "application/zip"},
    TypeRow{"dcm", "application/dicom"},             TypeRow{"dicom", "application/dicom"},
    TypeRow{"ico", "image/x-icon"},                  TypeRow{"json", "application/json"},
    TypeRow{"wasm", "application/wasm"},
};

// Types the asset table gives by extension, before any general table.
constexpr std::array kAssetTypesByExtension = {
    TypeRow{"css", "text/css"},         TypeRow{"html", "text/html"},        TypeRow{"js", "text/javascript"},
    TypeRow{"json", "application/json"}, TypeRow{"txt", "text/plain"},        TypeRow{"svg", "image/svg+xml"},
    TypeRow{"ico", "image/vnd.microsoft.icon"},
};

// Without a dot the whole path counts as the extension, so "js" alone is JavaScript. A dot in a
// folder name counts too: "/a.b/IM1" gives "b/im1", which matches no row.
std::string lower_extension(std::string_view path) {
  auto dot = path.rfind('.');
  std::string ext(dot == std::string_view::npos ? path : path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

template <std::size_t N>
std::string_view lookup(const std::array<TypeRow, N>& table, std::string_view ext) {
  for (const auto& [key, type] : table)
    if (key == ext) return type;
  // An empty type means "not found" to both callers, so no row may have an empty type.
  return {};
}

// Only `text` is lower-cased, so `prefix` must already be in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool looks_like_html(std::string_view bytes) {
  // The byte order mark is not among the blanks skipped next and would otherwise hide the tag
  // behind it.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  auto start = bytes.find_first_not_of(" \t\r\n\f");
  if (start == std::string_view::npos) return false;
  bytes.remove_prefix(start);
  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<!--"}) {
    if (!starts_with_ignoring_case(bytes, tag)) continue;
    if (tag == "<!--") return true;
    if (bytes.size() == tag.size()) return true;
    // The tag name has to end here: "<header>" begins with "<head", but the "e" that follows rules
    // it out.
    char after = bytes[tag.size()];
    if (after == ' ' || after == '>' || after == '\t' || after == '\n' || after == '\r') return true;
  }
  return false;
}

}  // namespace

std::string mime_for_path(std::string_view path) {
  auto type = lookup(kTypesByExtension, lower_extension(path));
  return std::string(type.empty() ? "application/octet-stream" : type);
}

std::string asset_content_type(std::string_view request_path, std::string_view bytes) {
  if (request_path.ends_with(".wasm")) return "application/wasm";
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  // The length is given because the signature starts with a zero byte: a view made from the bare
  // literal would be empty, and every body starts with an empty view.
  if (bytes.starts_with(std::string_view("\0asm", 4))) return "application/wasm";
  if (looks_like_html(bytes)) return "text/html";
  auto type = lookup(kAssetTypesByExtension, lower_extension(request_path));
  return type.empty() ? mime_for_path(request_path) : std::string(type);
}

}  // namespace orvel
