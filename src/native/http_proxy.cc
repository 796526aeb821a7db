#include "native/http_proxy.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "main/percent_coding.h"
#include "main/router.h"

namespace orvel {
namespace {

// Bytes held between a server that sends faster than the page reads and the
// page: the server is paused (its writes wait) beyond this, so a WADO-RS
// series of a gigabyte costs the host a few megabytes, not a gigabyte.
constexpr std::size_t kMaxBuffered = 4u << 20;

Answer text_answer(int status, std::string_view text) { return make_response(status, "text/plain", std::string(text)); }

// Visible ASCII, blanks and tabs: what may stand in a header value.
bool header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

bool has_control_bytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string target_of(std::string_view target) {
  auto query_start = target.find('?');
  if (query_start == std::string_view::npos) return {};
  std::string_view query = target.substr(query_start + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("u=")) return percent_decode(pair.substr(2));
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return {};
}

bool web_address(std::string_view target) {
  std::string head(target.substr(0, 8));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.starts_with("http://") || head.starts_with("https://");
}

// What passes between the thread that fetches and the reader of the answer.
struct Transfer {
  std::mutex mutex;
  std::condition_variable changed;
  // The final answer's head, known at its first body byte or at the end.
  bool head_known = false;
  long status = 0;
  std::string content_type;
  std::deque<std::string> chunks;
  std::size_t front_used = 0;
  std::size_t buffered = 0;
  bool finished = false;
  bool failed = false;
  std::string error;
  bool reader_gone = false;
};

// Reads the answer head while the client is still current (curl's thread).
void note_head(Transfer& t, CURL* curl) {
  long status = 0;
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  t.status = status;
  t.content_type = type && *type && header_text(type) ? type : "application/octet-stream";
  t.head_known = true;
}

struct Fetch {
  CurlEasy curl;
  CurlSlist headers;
  std::shared_ptr<Transfer> transfer;
  char error[CURL_ERROR_SIZE] = {};
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& fetch = *static_cast<Fetch*>(user);
  Transfer& t = *fetch.transfer;
  std::size_t bytes = size * count;
  std::unique_lock lock(t.mutex);
  if (!t.head_known) note_head(t, fetch.curl.get());
  t.changed.wait(lock, [&] { return t.reader_gone || t.buffered < kMaxBuffered; });
  if (t.reader_gone) return 0;  // stops the transfer
  t.chunks.emplace_back(data, bytes);
  t.buffered += bytes;
  t.changed.notify_all();
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer& t = *static_cast<Fetch*>(user)->transfer;
  std::lock_guard lock(t.mutex);
  return t.reader_gone ? 1 : 0;
}

void run_fetch(Fetch& fetch) {
  CURLcode result = curl_easy_perform(fetch.curl.get());
  Transfer& t = *fetch.transfer;
  std::lock_guard lock(t.mutex);
  if (result != CURLE_OK) {
    t.failed = true;
    t.error = *fetch.error ? fetch.error : curl_easy_strerror(result);
  } else if (!t.head_known) {
    note_head(t, fetch.curl.get());
  }
  t.finished = true;
  t.changed.notify_all();
}

// The page's end of a transfer; dropping it stops the fetch.
class TransferReader final : public ByteSource {
 public:
  explicit TransferReader(std::shared_ptr<Transfer> transfer) : t_(std::move(transfer)) {}
  ~TransferReader() override {
    std::lock_guard lock(t_->mutex);
    t_->reader_gone = true;
    t_->changed.notify_all();
  }
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    std::unique_lock lock(t_->mutex);
    t_->changed.wait(lock, [&] { return !t_->chunks.empty() || t_->finished; });
    if (t_->chunks.empty()) return t_->failed ? -1 : 0;
    // Everything already here, up to `size`: the server's writes are small
    // (curl hands them over 16 KiB at a time), the reader's hand-overs dear.
    std::size_t n = 0;
    while (n < size && !t_->chunks.empty()) {
      std::string& front = t_->chunks.front();
      std::size_t take = std::min(size - n, front.size() - t_->front_used);
      std::memcpy(buffer + n, front.data() + t_->front_used, take);
      n += take;
      t_->front_used += take;
      if (t_->front_used == front.size()) {
        t_->chunks.pop_front();
        t_->front_used = 0;
      }
    }
    t_->buffered -= n;
    t_->changed.notify_all();
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::shared_ptr<Transfer> t_;
};

void add_header(CurlSlist& list, std::string line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) std::abort();
  (void)list.release();
  list.reset(grown);
}

}  // namespace

// Only the application's own scripts may use the proxy: it reaches any
// address the host can, the local network included. A same-origin GET of a
// page carries no Origin; a cross-origin one carries the page's (see the
// bridge route), so an Origin, when present, must be the application's.
// What the web view sends with no Origin at all (measured): an <img>, a
// form or a no-cors fetch, even from a sandboxed frame or a report's own
// markup; none of them can add a header, and a request that adds one
// crosses origins only with its Origin. So the page's client always sends
// X-Orvel-Accept, and a request without it is refused. The upstream request
// is always a plain GET: the route only reads.
Answer proxy_request(const AppRequest& request, const HttpLimits& limits) {
  if (request.method != "GET") return text_answer(405, "The proxy accepts only GET requests.");
  auto origin = find_header(request.headers, "Origin");
  if ((origin && *origin != kAppOrigin) || !find_header(request.headers, "X-Orvel-Accept"))
    return text_answer(403, "The proxy answers only pages of the application.");
  std::string target = target_of(request.target);
  if (!web_address(target) || has_control_bytes(target)) return text_answer(400, "bad address");

  auto fetch = std::make_shared<Fetch>();
  fetch->curl = make_http_client(limits);
  fetch->transfer = std::make_shared<Transfer>();
  CURL* curl = fetch->curl.get();
  auto accept = find_header(request.headers, "X-Orvel-Accept");
  // curl leaves out a header written "Name:" and sends an empty one for "Name;".
  std::string accept_value(accept && header_text(*accept) ? *accept : "*/*");
  add_header(fetch->headers, accept_value.empty() ? std::string("Accept;") : "Accept: " + accept_value);
  if (auto auth = find_header(request.headers, "X-Orvel-Auth"); auth && header_text(*auth))
    add_header(fetch->headers, auth->empty() ? std::string("Authorization;") : "Authorization: " + std::string(*auth));
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, fetch->headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(kProxyUserAgent).c_str());
  // The Authorization header is never sent on to another host after a
  // redirect (curl's rule unless CURLOPT_UNRESTRICTED_AUTH, kept off here).
  curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, fetch->error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, fetch.get());
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, fetch.get());

  std::shared_ptr<Transfer> transfer = fetch->transfer;
  try {
    std::thread([fetch] { run_fetch(*fetch); }).detach();
  } catch (const std::system_error&) {
    return busy_answer();
  }
  auto reader = std::make_shared<TransferReader>(transfer);
  std::unique_lock lock(transfer->mutex);
  transfer->changed.wait(lock, [&] { return transfer->head_known || transfer->finished; });
  if (!transfer->head_known) {
    std::string error = transfer->error;
    lock.unlock();
    return text_answer(502, error);
  }
  Answer answer;
  answer.status = static_cast<int>(transfer->status);
  answer.headers = {{"Content-Type", transfer->content_type}, {"Cache-Control", "no-store"}};
  lock.unlock();
  answer.body = StreamBody{std::move(reader)};
  return answer;
}

}  // namespace orvel
