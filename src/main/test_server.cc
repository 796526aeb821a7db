// orvel-test-server: serves the real router over loopback HTTP/1.1 so that
// browser tests load the web application exactly as the web view does.
//
//   orvel-test-server --port 0     prints "listening <port>", serves until SIGTERM/SIGINT
//
// Every request is answered by handle_app_request for the window "main", one
// thread per connection, one request per connection (Connection: close).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <strings.h>
#include <string>
#include <thread>

#include "main/router.h"

namespace orvel {
namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
volatile sig_atomic_t g_stop = 0;

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::string trim(std::string_view text) {
  auto start = text.find_first_not_of(" \t");
  auto end = text.find_last_not_of(" \t\r");
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start, end - start + 1));
}

// Reads one request; false when it is malformed or the peer went away.
bool read_request(int fd, AppRequest& request) {
  std::string data;
  char buffer[65536];
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeaderBytes) return false;
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  std::string_view head(data.data(), head_end);
  auto line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  auto sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return false;
  request.method = std::string(line.substr(0, sp1));
  request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  std::size_t content_length = 0;
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + 2);
    line_end = head.find("\r\n");
    std::string_view header = head.substr(0, line_end);
    auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = trim(header.substr(0, colon)), value = trim(header.substr(colon + 1));
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "content-length") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), content_length);
      if (ec != std::errc() || end != value.data() + value.size()) return false;
    }
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  request.body = data.substr(head_end + 4);
  while (request.body.size() < content_length) {
    ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, content_length - request.body.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  request.body.resize(content_length);
  return true;
}

// The browser's pages come from this server's own origin, where the web view
// would present the application's origin: translate it so that the router's
// origin rules apply unchanged. Any other origin passes as it is.
void present_as_application(AppRequest& request, int port) {
  const std::string own[] = {"http://127.0.0.1:" + std::to_string(port), "http://localhost:" + std::to_string(port)};
  for (auto& [name, value] : request.headers)
    if (strcasecmp(name.c_str(), "Origin") == 0 && (value == own[0] || value == own[1])) value = std::string(kAppOrigin);
}

void serve_connection(int fd, int port) {
  AppRequest request;
  if (read_request(fd, request)) {
    present_as_application(request, port);
    Answer answer = handle_app_request("main", request);
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(reason_phrase(answer.status)) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    auto size = answer.body_size();
    // A streamed body goes out in chunks, so that a body that breaks off
    // reaches the browser as a failed read (no closing chunk), not as a
    // complete shorter one.
    head += size ? "Content-Length: " + std::to_string(*size) + "\r\n" : std::string("Transfer-Encoding: chunked\r\n");
    head += "Connection: close\r\n\r\n";
    bool ok = send_all(fd, head.data(), head.size());
    if (ok && request.method != "HEAD") {
      char buffer[65536];
      if (auto* bytes = std::get_if<std::string>(&answer.body)) {
        send_all(fd, bytes->data(), bytes->size());
      } else if (auto* file = std::get_if<FileBody>(&answer.body)) {
        for (ssize_t got; ok && (got = ::read(file->fd.get(), buffer, sizeof buffer)) > 0;)
          ok = send_all(fd, buffer, static_cast<std::size_t>(got));
      } else {
        auto& source = *std::get<StreamBody>(answer.body).source;
        std::ptrdiff_t got = -1;
        while (ok && (got = source.read(buffer, sizeof buffer)) > 0) {
          char length[24];
          int n = std::snprintf(length, sizeof length, "%zx\r\n", static_cast<std::size_t>(got));
          ok = send_all(fd, length, static_cast<std::size_t>(n)) && send_all(fd, buffer, static_cast<std::size_t>(got)) &&
               send_all(fd, "\r\n", 2);
        }
        if (ok && got == 0) send_all(fd, "0\r\n\r\n", 5);
      }
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

void on_signal(int) { g_stop = 1; }

}  // namespace
}  // namespace orvel

int main(int argc, char** argv) {
  using namespace orvel;
  int port = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0) {
    std::fprintf(stderr, "orvel-test-server: cannot listen: %s\n", std::strerror(errno));
    return 1;
  }
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  std::printf("listening %d\n", port);
  std::fflush(stdout);

  while (!g_stop) {
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 200) <= 0) continue;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::thread(serve_connection, fd, port).detach();
  }
  ::close(listener);
  return 0;
}
