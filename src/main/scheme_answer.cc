#include "main/scheme_answer.h"

#include <algorithm>
#include <cctype>

namespace orvel {

namespace {
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}
}  // namespace

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return std::string_view(value);
  return std::nullopt;
}

std::optional<std::string_view> Answer::header(std::string_view name) const { return find_header(headers, name); }

std::uint64_t Answer::body_size() const {
  if (auto* bytes = std::get_if<std::string>(&body)) return bytes->size();
  return std::get<FileBody>(body).size;
}

Answer make_response(int status, std::string_view content_type, std::string body) {
  Answer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", std::string(content_type)},
                    {"Cache-Control", "no-cache"},
                    {"Access-Control-Allow-Origin", "*"}};
  answer.body = std::move(body);
  return answer;
}

Answer without_cross_origin(Answer answer) {
  std::erase_if(answer.headers, [](const auto& h) { return same_name(h.first, "Access-Control-Allow-Origin"); });
  return answer;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Unknown";
  }
}

}  // namespace orvel
