/*
 * Runs the HTTP client against a small server on the loopback address that serves one connection
 * at a time on its own thread. The requested path tells the server what to do, so redirect chains
 * and stalls need no set-up. Each test hands a client to fetch() and checks curl's result code,
 * together with the body or the time taken where that matters.
 */
#include "native/http_agent.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "native/loopback_listener_for_tests.h"

namespace orvel {
namespace {

// A loopback HTTP/1.0 server: /hop/N redirects to /hop/N-1, /hop/0 answers
// "arrived", /stall accepts and never answers.
class LoopbackServer {
 public:
  // The socket listens before the thread starts, so an early connection waits in the queue until
  // accept is reached.
  LoopbackServer() {
    fd_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // The flag is set first, then shutdown wakes a blocked accept, which fails and ends the loop.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    while (!stop_) {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      ssize_t n = ::recv(client, buffer, sizeof buffer - 1, 0);
      std::string request(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      // For "GET /hop/3 HTTP/1.1" the path starts at 4 and the next blank is at 10, which leaves
      // the 6 characters "/hop/3".
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      std::string answer;
      if (path.starts_with("/hop/")) {
        int left = std::stoi(path.substr(5));
        answer = left == 0 ? "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\narrived"
                           : "HTTP/1.0 302 Found\r\nLocation: /hop/" + std::to_string(left - 1) +
                                 "\r\nContent-Length: 0\r\n\r\n";
      } else if (path == "/stall") {
        std::this_thread::sleep_for(std::chrono::seconds(4));
      }
      // The client may have given up already; MSG_NOSIGNAL prevents a SIGPIPE from ending the test
      // program.
      if (!answer.empty()) ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// curl treats any return value other than the full byte count as a failed write and stops the
// transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

CURLcode fetch(CURL* h, const std::string& url, std::string& body) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  return curl_easy_perform(h);
}

TEST(HttpAgent, FollowsFiveRedirectsButNotSix) {
  LoopbackServer server;
  std::string body;
  // The temporary client lives until the end of the full expression, so its handle stays valid
  // during the fetch. From /hop/5 to /hop/0 takes exactly five redirects.
  EXPECT_EQ(fetch(http_agent().get(), server.url("/hop/5"), body), CURLE_OK);
  EXPECT_EQ(body, "arrived");
  body.clear();
  EXPECT_EQ(fetch(http_agent().get(), server.url("/hop/6"), body), CURLE_TOO_MANY_REDIRECTS);
}

TEST(HttpAgent, GoesDirectWhateverProxyTheEnvironmentNames) {
  LoopbackServer server;
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);
  ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
  std::string body;
  // The result is kept so that the variables are removed before any check.
  CURLcode result = fetch(http_agent().get(), server.url("/hop/0"), body);
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(result, CURLE_OK);
  EXPECT_EQ(body, "arrived");
}

TEST(HttpAgent, RefusesEveryProtocolButHttpAndHttps) {
  std::string body;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "dict://127.0.0.1/", "gopher://127.0.0.1/"}) {
    body.clear();
    EXPECT_EQ(fetch(http_agent().get(), url, body), CURLE_UNSUPPORTED_PROTOCOL) << url;
    EXPECT_EQ(body, "");
  }
}

TEST(HttpAgent, GivesUpOnAServerThatStopsSending) {
  LoopbackServer server;
  HttpLimits limits;
  limits.read_timeout_s = 1;
  std::string body;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(make_http_client(limits).get(), server.url("/stall"), body), CURLE_OPERATION_TIMEDOUT);
  // The server sleeps for 4 s, so a shorter time shows that the client's own 1 s limit ended the
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
}  // namespace orvel
