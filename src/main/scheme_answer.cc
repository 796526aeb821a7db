/*
 * Builds the status, headers and body that answer an application-scheme request, with helpers for
 * looking up headers, reading a request body up to a limit and starting work on a thread of its
 * own. A caller of run_detached can pass a refusal that sends busy_answer, which is an ordinary
 * make_response result. Nothing here keeps state between calls.
 */
#include "main/scheme_answer.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

namespace orvel {

namespace {
// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The characters are taken as unsigned char since std::tolower is undefined for negative
// values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}
}  // namespace

// The returned view points into the list's own string, so it is valid only while that header stays
// unchanged.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return std::string_view(value);
  return std::nullopt;
}

std::optional<std::string_view> Answer::header(std::string_view name) const { return find_header(headers, name); }

std::optional<std::uint64_t> Answer::body_size() const {
  if (auto* bytes = std::get_if<std::string>(&body)) return bytes->size();
  if (auto* file = std::get_if<FileBody>(&body)) return file->size;
  return std::nullopt;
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
  // Removes every header of that name in whatever case, whereas find_header sees only the first.
  std::erase_if(answer.headers, [](const auto& h) { return same_name(h.first, "Access-Control-Allow-Origin"); });
  return answer;
}

RequestBody read_request_body(const std::function<std::ptrdiff_t(char*, std::size_t)>& read, std::size_t limit) {
  RequestBody body;
  char buffer[65536];
  while (true) {
    std::ptrdiff_t got = read(buffer, sizeof buffer);
    if (got <= 0) break;
    // Checked before appending, so the kept bytes never exceed the limit; a body of exactly
    // `limit` bytes is still accepted.
    if (body.bytes.size() + static_cast<std::size_t>(got) > limit) {
      body.bytes = std::string();
      body.too_large = true;
      break;
    }
    body.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return body;
}

// Only std::system_error leads to `refuse`; another exception from `start` reaches the caller.
void run_detached(std::function<void()> work, const std::function<void()>& refuse, const ThreadStart& start) {
  try {
    if (start) start(std::move(work));
    else std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    refuse();
  }
}

Answer busy_answer() {
  return make_response(503, "text/plain", "The program could not take this request now; try again.");
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 502: return "Bad Gateway";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace orvel
