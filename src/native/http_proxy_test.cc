/*
 * Runs proxy_request against a real HTTP server on loopback and checks what reaches that server,
 * what comes back and how the body streams. PeerServer chooses its behaviour by the request path,
 * proxy() builds a request as the page's client would, and drain() reads an answer to its end.
 * Requests that must be turned away before a fetch come from a table and go to proxy_request
 * directly. Two streaming tests watch how far the server got with its sending, so they sleep first
 * to let the transfer settle.
 */
#include "native/http_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "main/percent_coding.h"
#include "main/router.h"
#include "native/loopback_listener_for_tests.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// A loopback HTTP/1.0 server, one thread per connection:
//   /echo          200, the request head as received
//   /missing       404 "not here" as application/dicom+json
//   /untyped       200 without a Content-Type
//   /big           200, 64 MiB, counting what it managed to send
//   /hold          200 with 1 MiB at once, the rest only after release()
//   /cut           promises 100000 bytes, sends 70000 and hangs up
//   /empty-cut     promises 10 bytes, sends none and hangs up
//   /to/<address>  302 to the percent-encoded address
class PeerServer {
 public:
  // The port is known before the thread starts, so url() is usable as soon as the constructor
  // returns.
  PeerServer() {
    fd_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { accept_loop(); });
  }
  // released_ must be set before the joins: a client thread serving /hold sleeps until it is, and
  // joining that thread would hang. The accept thread is joined before clients_ is walked, because
  // it is the one that appends to it. A thread blocked sending /big ends when the proxy drops its
  // connection, so tests declare the server before their answers, which are then destroyed first.
  ~PeerServer() {
    released_ = true;
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (auto& t : clients_) t.join();
  }
  // Passing "localhost" as the host reaches this same server under a second host name, which the
  // redirect test needs.
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  void release() { released_ = true; }
  std::size_t big_sent() const { return big_sent_; }

 private:
  void accept_loop() {
    while (!stop_) {
      int client = ::accept(fd_, nullptr, nullptr);
      // Shutting the listening socket down in the destructor makes accept fail, which ends the
      // loop.
      if (client < 0) return;
      clients_.emplace_back([this, client] { serve(client); });
    }
  }
  static bool send_all(int fd, const std::string& data) {
    for (std::size_t at = 0; at < data.size();) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a hang-up by the
      // proxy into a false result; SIGPIPE would end the test program.
      ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  void serve(int client) {
    std::string request;
    char buffer[4096];
    // A GET has no body, so the blank line after the headers ends the request. It may arrive in
    // several pieces, hence the search over all that was collected.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    // The path lies between the first two blanks: in "GET /echo HTTP/1.1" it starts at 4, the next
    // blank is at 9, and 5 characters give "/echo".
    std::string path = request.substr(4, request.find(' ', 4) - 4);
    // The length is what the head promises, not what is sent, so the two cut paths can announce
    // more than they deliver. An empty type leaves the Content-Type line out.
    auto head = [](std::string status, std::string type, std::size_t length) {
      return "HTTP/1.0 " + status + "\r\n" + (type.empty() ? "" : "Content-Type: " + type + "\r\n") +
             "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    if (path == "/echo") {
      send_all(client, head("200 OK", "text/plain", request.size()) + request);
    } else if (path == "/missing") {
      send_all(client, head("404 Not Found", "application/dicom+json", 8) + "not here");
    } else if (path == "/untyped") {
      send_all(client, head("200 OK", "", 1) + "x");
    } else if (path == "/big") {
      // 1024 chunks of 65536 bytes make the 64 MiB. A chunk counts once the kernel has taken it,
      // so big_sent_ includes bytes still waiting in socket buffers.
      std::string chunk(1 << 16, 'b');
      bool ok = send_all(client, head("200 OK", "application/octet-stream", 1024 * chunk.size()));
      for (int i = 0; ok && i < 1024; ++i)
        if ((ok = send_all(client, chunk))) big_sent_ += chunk.size();
    } else if (path == "/hold") {
      // The head promises 2 MiB but half of it follows at once, so a client that waits for the
      // whole body gets nothing until release().
      send_all(client, head("200 OK", "application/dicom", 2 << 20) + std::string(1 << 20, 'h'));
      while (!released_) std::this_thread::sleep_for(10ms);
      send_all(client, std::string(1 << 20, 'h'));
    } else if (path == "/cut") {
      send_all(client, head("200 OK", "application/dicom", 100000) + std::string(70000, 'c'));
    } else if (path == "/empty-cut") {
      send_all(client, head("200 OK", "application/dicom", 10));
    } else if (path.starts_with("/to/")) {
      // The address is encoded so that its slashes and colons survive inside the path:
      // "/to/%2Fecho" becomes "Location: /echo".
      send_all(client, "HTTP/1.0 302 Found\r\nLocation: " + percent_decode(path.substr(4)) + "\r\nContent-Length: 0\r\n\r\n");
    }
    ::close(client);
  }
  int fd_ = -1;
  int port_ = 0;
  // Set by the test's thread and read by the server's threads, hence atomic.
  std::atomic<bool> stop_{false}, released_{false};
  std::atomic<std::size_t> big_sent_{0};
  std::thread thread_;
  // Touched by the accept thread alone until that thread has been joined, so it needs no lock.
  std::vector<std::thread> clients_;
};

// Encoding the target keeps a '&' or '#' in it from ending the u parameter early. The default
// header is the one without which the proxy answers 403.
Answer proxy(const std::string& target, HeaderList headers = {{"X-Orvel-Accept", "*/*"}}, std::string method = "GET") {
  return proxy_request({std::move(method), "/__proxy?u=" + percent_encode(target), std::move(headers), "", false});
}

// `complete` tells a body that ended properly from one that broke off.
struct Drained {
  std::string body;
  bool complete = false;
};
Drained drain(Answer& answer) {
  Drained out;
  // Answers the proxy words itself hold a plain string and have no source to read, so they count
  // as complete.
  if (auto* text = std::get_if<std::string>(&answer.body)) return {*text, true};
  auto& source = *std::get<StreamBody>(answer.body).source;
  char buffer[65536];
  // read gives a positive count for data, 0 at the proper end and a negative value when the
  // transfer failed; only 0 marks the body complete.
  std::ptrdiff_t got;
  while ((got = source.read(buffer, sizeof buffer)) > 0) out.body.append(buffer, static_cast<std::size_t>(got));
  out.complete = got == 0;
  return out;
}

// The target is kept raw, so a case can leave `u` out or hold encoded control bytes.
struct Refusal {
  std::string method;
  std::string target;  // the request target, raw
  HeaderList headers;
  int status;
  std::string body;
};

// Carries the header of the page's client, so that a case gets past the 403 check and reaches the
// address check.
const HeaderList kPage{{"X-Orvel-Accept", "*/*"}};

class ProxyRefusal : public testing::TestWithParam<Refusal> {};

// The exact status shows the request was turned away before a fetch: a failed fetch would give
// 502. The last check holds for answers the proxy words itself; forwarded ones are compared
// without this header further down.
TEST_P(ProxyRefusal, SendsNothingUpstream) {
  const Refusal& c = GetParam();
  Answer a = proxy_request({c.method, c.target, c.headers, "", false});
  EXPECT_EQ(a.status, c.status) << c.target;
  EXPECT_EQ(drain(a).body, c.body) << c.target;
  EXPECT_EQ(a.header("Access-Control-Allow-Origin"), "*");
}

// The cases follow the order of the checks: method, then origin and client header, then address.
// POST and HEAD carry no headers and still get 405, so the method is looked at first. "%0D%0A" and
// "%00" are harmless text until decoded, which is why the control bytes must be sought in the
// decoded address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyRefusal,
    testing::Values(Refusal{"GET", "/__proxy", kPage, 400, "bad address"},
                    Refusal{"GET", "/__proxy?x=1&v=http%3A%2F%2Fa", kPage, 400, "bad address"},
                    Refusal{"GET", "/__proxy?u=ftp%3A%2F%2F127.0.0.1%2F", kPage, 400, "bad address"},
                    Refusal{"GET", "/__proxy?u=file%3A%2F%2F%2Fetc%2Fpasswd", kPage, 400, "bad address"},
                    Refusal{"GET", "/__proxy?u=127.0.0.1%2Fstudies", kPage, 400, "bad address"},
                    Refusal{"GET", "/__proxy?u=http%3A%2F%2Fa%2Fb%0D%0AX-Evil%3A%201", kPage, 400, "bad address"},
                    Refusal{"GET", "/__proxy?u=http%3A%2F%2Fa%2F%00", kPage, 400, "bad address"},
                    Refusal{"POST", "/__proxy?u=http%3A%2F%2F127.0.0.1%3A9%2F", {}, 405,
                            "The proxy accepts only GET requests."},
                    Refusal{"HEAD", "/__proxy?u=http%3A%2F%2F127.0.0.1%3A9%2F", {}, 405,
                            "The proxy accepts only GET requests."},
                    Refusal{"GET", "/__proxy?u=http%3A%2F%2F127.0.0.1%3A9%2F", {{"Origin", "http://evil.example"}},
                            403, "The proxy answers only pages of the application."},
                    Refusal{"GET", "/__proxy?u=http%3A%2F%2F127.0.0.1%3A9%2F", {{"Origin", "null"}}, 403,
                            "The proxy answers only pages of the application."},
                    // an <img> or a no-cors fetch: no Origin, and no header of the page's client
                    Refusal{"GET", "/__proxy?u=http%3A%2F%2F127.0.0.1%3A9%2F", {}, 403,
                            "The proxy answers only pages of the application."}));

std::string header_line(const std::string& head, const std::string& name) {
  auto at = head.find("\r\n" + name + ":");
  if (at == std::string::npos) return "<none>";
  at += 2;
  return head.substr(at, head.find("\r\n", at) - at);
}

// /echo returns the request head as its body, so the answer shows what the proxy sent upstream.
TEST(HttpProxy, SendsAcceptUserAgentAndAuthorizationAsTheTableSays) {
  PeerServer server;
  struct Case {
    HeaderList in;
    std::string accept, auth;
  };
  const Case cases[] = {
      {{{"X-Orvel-Accept", "a\x01b"}}, "Accept: */*", "<none>"},
      {{{"x-orvel-accept", "application/dicom+json"}, {"X-Orvel-Auth", "Bearer abc"}},
       "Accept: application/dicom+json",
       "Authorization: Bearer abc"},
      {{{"X-Orvel-Accept", ""}, {"X-Orvel-Auth", ""}}, "Accept:", "Authorization:"},
      {{{"X-Orvel-Accept", "t\xC3\xA9xt"}, {"X-Orvel-Auth", "Basic \xC3\xA9"}}, "Accept: */*", "<none>"},
  };
  for (const Case& c : cases) {
    Answer a = proxy(server.url("/echo"), c.in, "GET");
    ASSERT_EQ(a.status, 200);
    std::string head = drain(a).body;
    EXPECT_EQ(header_line(head, "Accept"), c.accept) << head;
    EXPECT_EQ(header_line(head, "Authorization"), c.auth) << head;
    EXPECT_EQ(header_line(head, "User-Agent"), "User-Agent: OrvelDicomViewer (Linux)");
    EXPECT_TRUE(head.starts_with("GET /echo ")) << head;
  }
}

// Comparing the whole header list proves that nothing else is added, a cross-origin permission
// included. The first request also shows that the application's own Origin is let through.
TEST(HttpProxy, PassesAnyServerStatusOnWithItsTypeAndNoCrossOriginHeader) {
  PeerServer server;
  Answer missing = proxy(server.url("/missing"), {{"Origin", std::string(kAppOrigin)}, {"X-Orvel-Accept", "*/*"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.headers, (HeaderList{{"Content-Type", "application/dicom+json"}, {"Cache-Control", "no-store"}}));
  EXPECT_EQ(drain(missing).body, "not here");

  // Without a type from the server the proxy names application/octet-stream.
  Answer untyped = proxy(server.url("/untyped"));
  EXPECT_EQ(untyped.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(drain(untyped).body, "x");
}

TEST(HttpProxy, FollowsRedirectsButDropsTheLoginOnAnotherHost) {
  PeerServer server;
  HeaderList login{{"X-Orvel-Accept", "*/*"}, {"X-Orvel-Auth", "Basic dTpw"}};
  Answer same = proxy(server.url("/to/" + percent_encode("/echo")), login);
  EXPECT_EQ(header_line(drain(same).body, "Authorization"), "Authorization: Basic dTpw");
  Answer other = proxy(server.url("/to/" + percent_encode(server.url("/echo", "localhost"))), login);
  ASSERT_EQ(other.status, 200);
  EXPECT_EQ(header_line(drain(other).body, "Authorization"), "<none>");
  // A redirect that leaves HTTP must end as 502 with a text, not as an answer of the other server.
  Answer ftp = proxy(server.url("/to/" + percent_encode("ftp://127.0.0.1/x")));
  EXPECT_EQ(ftp.status, 502);
  EXPECT_NE(drain(ftp).body, "");
}

TEST(HttpProxy, AnswersBadGatewayWithTheClientsErrorWhenNothingArrives) {
  PeerServer server;
  int closed_port = 0;
  {
    // Starting and destroying a server yields a port that was free a moment ago and has no
    // listener now. url("") ends in ":<port>", so the digits after the last colon are the port.
    PeerServer gone;
    closed_port = std::stoi(gone.url("").substr(gone.url("").rfind(':') + 1));
  }
  // For /empty-cut a head with status 200 does arrive, but the proxy notes the head at the first
  // body byte or at a successful end. Neither happens, so the answer is still 502.
  for (std::string target : {"http://127.0.0.1:" + std::to_string(closed_port) + "/", server.url("/empty-cut"),
                             std::string("https://127.0.0.1:1/")}) {
    Answer a = proxy(target);
    EXPECT_EQ(a.status, 502) << target;
    EXPECT_EQ(a.header("Content-Type"), "text/plain");
    EXPECT_FALSE(drain(a).body.empty()) << target;
  }
}

TEST(HttpProxy, StreamsTheBodyBeforeTheServerHasSentIt) {
  PeerServer server;
  Answer a = proxy(server.url("/hold"));  // returns while the server still holds half
  ASSERT_EQ(a.status, 200);
  auto& source = *std::get<StreamBody>(a.body).source;
  // The server has sent exactly 1 MiB and waits, so this loop can collect that much and no more
  // before release().
  std::vector<char> buffer(1 << 20);
  std::size_t got = 0;
  while (got < (1u << 20)) got += static_cast<std::size_t>(source.read(buffer.data(), buffer.size()));
  EXPECT_EQ(got, 1u << 20);
  server.release();
  // Once released, the second half must arrive and the body must end with 0, not with an error.
  Drained rest = drain(a);
  EXPECT_TRUE(rest.complete);
  EXPECT_EQ(rest.body.size(), 1u << 20);
}

TEST(HttpProxy, HoldsOnlyAFewMegabytesOfABodyThePageDoesNotRead) {
  PeerServer server;
  Answer a = proxy(server.url("/big"));
  ASSERT_EQ(a.status, 200);
  // Long enough for an unpaused server to send far more than the bound below over loopback.
  std::this_thread::sleep_for(1500ms);
  EXPECT_LT(server.big_sent(), 24u << 20);  // of 64 MiB: buffer plus the sockets' own
  // Reading makes room again and wakes the paused transfer, so all 64 MiB must still come through.
  Drained all = drain(a);
  EXPECT_TRUE(all.complete);
  EXPECT_EQ(all.body.size(), 64u << 20);
}

// read hands out what is buffered before it reports the failure, so all 70000 bytes arrive and
// only then the negative result.
TEST(HttpProxy, ABodyThatBreaksOffFailsTheReadInsteadOfEndingIt) {
  PeerServer server;
  Answer a = proxy(server.url("/cut"));
  ASSERT_EQ(a.status, 200);
  Drained got = drain(a);
  EXPECT_FALSE(got.complete);
  EXPECT_EQ(got.body.size(), 70000u);
}

TEST(HttpProxy, DroppingTheAnswerStopsTheTransfer) {
  PeerServer server;
  {
    // Leaving the block destroys the answer and with it the reader, whose destructor tells the
    // fetching thread to stop.
    Answer a = proxy(server.url("/big"));
    ASSERT_EQ(a.status, 200);
  }
  std::this_thread::sleep_for(1500ms);
  // Two equal readings half a second apart show that sending has ceased; a total below 64 MiB
  // shows it was stopped rather than finished.
  std::size_t after_drop = server.big_sent();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(server.big_sent(), after_drop);
  EXPECT_LT(after_drop, 64u << 20);
}

}  // namespace
}  // namespace orvel
