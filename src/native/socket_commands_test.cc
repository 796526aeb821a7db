/*
 * Runs a real SocketHub against loopback sockets and checks both ends: the scripts the page would
 * receive and the bytes a TCP peer sees. The hub's sink feeds PageRecorder, whose wait() lets a
 * test block until the hub's threads have produced the scripts it expects. Raw sockets from
 * TestServer and dial() play the remote side. Each test that uses a hub declares the recorder
 * before it, because the hub's destructor waits for threads that may still call the sink.
 */
#include "native/socket_commands.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>
#include <thread>

#include "native/file_commands.h"
#include "platform/unique_fd.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// What the pages received, in order; evaluation is acknowledged at once
// unless the test holds the acknowledgements back.
class PageRecorder {
 public:
  // The script is stored before `done` runs, so whatever the hub does next finds it already
  // recorded. `done` may run with mutex_ held and so must not call back into the recorder on the
  // same thread.
  SocketScriptSink sink() {
    return [this](const std::string& label, std::string script, std::function<void()> done) {
      std::lock_guard lock(mutex_);
      scripts_.push_back(label + "|" + script);
      if (hold_) held_.push_back(std::move(done));
      else done();
      changed_.notify_all();
    };
  }
  // Held acknowledgements are moved out under the lock and run after it is released, so a reader
  // they wake can deliver its next script without waiting for this loop. With hold_ already false,
  // scripts arriving meanwhile are acknowledged directly.
  void hold(bool on) {
    std::deque<std::function<void()>> release;
    {
      std::lock_guard lock(mutex_);
      hold_ = on;
      if (!on) release.swap(held_);
    }
    for (auto& done : release) done();
  }
  // Waits until `pred` holds over the scripts so far; false after 5 s.
  bool wait(const std::function<bool(const std::vector<std::string>&)>& pred, std::chrono::milliseconds limit = 5s) {
    // `pred` runs with mutex_ held, so it must look only at the vector it is given; calling
    // scripts() from it would lock the mutex twice.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return pred(scripts_); });
  }
  std::vector<std::string> scripts() {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> scripts_;
  std::deque<std::function<void()>> held_;
  bool hold_ = false;
};

// Counts scripts, not occurrences: a script holding `part` twice adds one.
std::size_t count_with(const std::vector<std::string>& scripts, const std::string& part) {
  std::size_t n = 0;
  for (const auto& s : scripts) n += s.find(part) != std::string::npos;
  return n;
}

// The bytes of every _data script for connection `id`, in order.
std::string data_of(const std::vector<std::string>& scripts, std::int64_t id) {
  std::string out;
  // The comma and quote after the id keep connection 1 from matching the scripts of connection 12.
  std::string head = "OrvelMacSock._data(" + std::to_string(id) + ",'";
  for (const auto& s : scripts) {
    auto at = s.find(head);
    if (at == std::string::npos) continue;
    auto start = at + head.size();
    // Each script is decoded on its own because any chunk may end in padding, which would be
    // invalid in the middle of one joined string. Base64 has no quote character, so the next quote
    // ends the data.
    out += decode_base64(s.substr(start, s.find('\'', start) - start)).value();
  }
  return out;
}

// A loopback listener of the test's own on a free port.
struct TestServer {
  UniqueFd fd;
  int port = 0;
  // Close-on-exec matters even for the test's own sockets: the child-program test inspects every
  // socket open in this process.
  TestServer() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd.get(), 8);
    // The address was bound with port 0, so the kernel chose the port and getsockname is the way
    // to learn it. The listen backlog completes a connect before accept() is called, which lets
    // one thread call hub.connect first and accept afterwards.
    socklen_t len = sizeof a;
    getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  UniqueFd accept() { return UniqueFd(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC)); }
};

// The probe listener is gone on return, so the port refuses connections until something listens on
// it.
int free_port() {
  TestServer probe;
  return probe.port;
}

// Returns an empty UniqueFd when the connect fails. Success means only that the kernel queued the
// connection; the hub's accept thread may not have picked it up yet.
UniqueFd dial(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return UniqueFd();
  return fd;
}

// Whether connections to the port are refused within 5 s (an accept thread
// notices its stop flag on its next turn, later on a loaded machine).
bool refused_soon(int port) {
  // 250 tries 20 ms apart make the 5 s. A try that still connects is dropped at once.
  for (int i = 0; i < 250; ++i) {
    if (!dial(port)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Returns fewer than `n` bytes when the peer closes or an error occurs, so an empty result for n =
// 1 shows the end of the stream.
std::string read_exactly(int fd, std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return out;
}

// An empty string means the call succeeded.
std::string failure(const BridgeResult& r) {
  auto* f = std::get_if<BridgeFailure>(&r);
  return f ? f->sentence : "";
}

// Gives -1 for a failure or a non-numeric answer, so a check that the id is above 0 also proves
// the call succeeded.
std::int64_t value_id(const BridgeResult& r) {
  auto* v = std::get_if<nlohmann::json>(&r);
  return v && v->is_number() ? v->get<std::int64_t>() : -1;
}

TEST(SocketCommands, ConnectFailuresAnswerTheirSentences) {
  PageRecorder page;
  SocketHub hub(page.sink());
  int closed_port = free_port();
  struct Case {
    std::string label, host;
    std::int64_t port;
    std::string sentence;
  } cases[] = {
      {"main", "127.0.0.1", 0, "bad port"},
      {"main", "127.0.0.1", 65536, "bad port"},
      {"main", "127.0.0.1", -4, "bad port"},
      {"main", "no-such-host.invalid", 104, "Unknown address no-such-host.invalid"},
      {"main", "", 104, "Unknown address "},
      {"viewer3", "127.0.0.1", closed_port,
       "Connection refused by 127.0.0.1:" + std::to_string(closed_port)},
      {"reports", "127.0.0.1", 104, "Only the viewer windows can open network connections."},
      {"page2", "127.0.0.1", 104, "Only the viewer windows can open network connections."},
  };
  // Each row breaks a single thing. 65536 is one above the largest port and would become 0 if cut
  // to 16 bits; `.invalid` is a reserved domain that never resolves.
  for (const auto& c : cases) EXPECT_EQ(failure(hub.connect(c.label, c.host, c.port)), c.sentence) << c.host << c.port;
  EXPECT_EQ(failure(hub.listen("viewer", 4000)), "Only the viewer windows can open network connections.");
}

TEST(SocketCommands, WindowLabelsThatMayHoldSockets) {
  for (std::string_view ok : {"main", "viewer1", "viewer42"}) EXPECT_TRUE(socket_window_allowed(ok)) << ok;
  // The whole label has to match: a missing number, a trailing letter and a longer word starting
  // with "main" are all refused.
  for (std::string_view no : {"", "viewer", "viewerx", "viewer1a", "reports", "page1", "mainx"})
    EXPECT_FALSE(socket_window_allowed(no)) << no;
}

TEST(SocketCommands, BytesFlowBothWaysInOrderAndCloseReportsOnce) {
  PageRecorder page;
  SocketHub hub(page.sink());
  TestServer server;
  std::int64_t id = value_id(hub.connect("main", "127.0.0.1", server.port));
  ASSERT_GT(id, 0);
  UniqueFd peer = server.accept();

  EXPECT_EQ(std::get<nlohmann::json>(hub.send("main", id, encode_base64("hello"))), true);
  EXPECT_EQ(read_exactly(peer.get(), 5), "hello");
  // Bad Base64 fails only this call; the connection stays usable for the steps below.
  EXPECT_EQ(failure(hub.send("main", id, "not base64!")), "bad data");
  EXPECT_EQ(failure(hub.send("viewer1", id, "AA==")), "The connection is closed.") << "another window's socket";

  std::string big(200000, '\0');
  // i * 7 alone repeats every 256 bytes, which would make all 65536-byte chunks identical and hide
  // a swap. Adding i / 251 shifts the byte by 5 or 6 (mod 256) from one chunk to the next, so
  // wrong order shows up.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_EQ(::send(peer.get(), big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
  ASSERT_TRUE(page.wait([&](auto& s) { return data_of(s, id).size() == big.size(); }));
  auto scripts = page.scripts();
  // 200000 bytes are three full chunks of 65536 plus 3392 more, hence at least four scripts; short
  // reads can only add to that.
  EXPECT_GE(count_with(scripts, "_data(" + std::to_string(id) + ","), 4u);
  EXPECT_EQ(data_of(scripts, id), big);
  // rfind with position 0 tests for a prefix. The first script is data, so a connection the page
  // opened itself is not announced with _accept.
  EXPECT_EQ(scripts.front().rfind("main|window.OrvelMacSock&&OrvelMacSock._data(", 0), 0u);

  EXPECT_EQ(std::get<nlohmann::json>(hub.close("main", id)), true);
  std::string closed = "OrvelMacSock._closed(" + std::to_string(id) + ")";
  ASSERT_TRUE(page.wait([&](auto& s) { return count_with(s, closed) == 1; }));
  ::send(peer.get(), "late", 4, MSG_NOSIGNAL);
  // Leaves time for a second _closed, or for data after it, to turn up; the checks below rule out
  // both.
  std::this_thread::sleep_for(100ms);
  scripts = page.scripts();
  EXPECT_EQ(count_with(scripts, closed), 1u);
  EXPECT_EQ(scripts.back(), "main|window.OrvelMacSock&&" + closed);
  EXPECT_EQ(failure(hub.send("main", id, "AA==")), "The connection is closed.");
  // Closing is repeatable: an id already closed or never issued still answers true, and so does
  // unlisten.
  EXPECT_EQ(std::get<nlohmann::json>(hub.close("main", id)), true);
  EXPECT_EQ(std::get<nlohmann::json>(hub.close("main", 999999)), true);
  EXPECT_EQ(std::get<nlohmann::json>(hub.unlisten("main", 999999)), true);
}

TEST(SocketCommands, SendingToAVanishedPeerFailsWithoutKillingTheProgram) {
  PageRecorder page;
  SocketHub hub(page.sink());
  TestServer server;
  std::int64_t id = value_id(hub.connect("main", "127.0.0.1", server.port));
  {
    UniqueFd peer = server.accept();
    // Linger on with a zero timeout makes the close at the end of this block send a reset instead
    // of an orderly end.
    linger hard{1, 0};  // close with a reset
    setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  std::string chunk(65536, 'x');
  std::string last;
  // Early sends may still succeed, so only the last answer has to be a failure. Writing to a reset
  // socket normally raises SIGPIPE, which would end this test process; reaching the next line
  // shows that it did not.
  for (int i = 0; i < 20; ++i) last = failure(hub.send("main", id, encode_base64(chunk)));
  EXPECT_FALSE(last.empty());
  ASSERT_TRUE(page.wait([&](auto& s) { return count_with(s, "_closed(" + std::to_string(id) + ")") == 1; }));
  EXPECT_EQ(failure(hub.send("main", id, "AA==")), "The connection is closed.");
}

TEST(SocketCommands, ListenerAcceptsBeforeDataAndStopsOnUnlisten) {
  PageRecorder page;
  SocketHub hub(page.sink());
  int port = free_port();
  std::int64_t lid = value_id(hub.listen("viewer2", port));
  ASSERT_GT(lid, 0);
  EXPECT_EQ(failure(hub.listen("viewer2", port)), "Port " + std::to_string(port) + " is already in use on this computer.");
  EXPECT_EQ(failure(hub.listen("main", 70000)), "bad port");

  UniqueFd client = dial(port);
  ASSERT_TRUE(client);
  ::send(client.get(), "ping", 4, 0);
  std::regex accepted("viewer2\\|window\\.OrvelMacSock&&OrvelMacSock\\._accept\\(" + std::to_string(lid) + ",(\\d+)\\)");
  // "ping" was sent right after connecting, so data may be waiting before the hub accepts. Two
  // scripts must arrive, and the first has to be _accept, or the page would get data for an id it
  // does not know.
  ASSERT_TRUE(page.wait([&](auto& s) { return s.size() >= 2; }));
  auto scripts = page.scripts();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(scripts[0], m, accepted)) << scripts[0];
  std::int64_t cid = std::stoll(m[1]);
  // Listeners and connections are expected to draw ids from one rising sequence, here and for the
  // second listener below.
  EXPECT_GT(cid, lid);
  ASSERT_TRUE(page.wait([&](auto& s) { return data_of(s, cid) == "ping"; }));

  // "main" does not own this listener: the call answers true yet changes nothing, as the dial on
  // the next line shows.
  EXPECT_EQ(std::get<nlohmann::json>(hub.unlisten("main", lid)), true) << "another window's listener stays";
  EXPECT_TRUE(dial(port));
  EXPECT_EQ(std::get<nlohmann::json>(hub.unlisten("viewer2", lid)), true);
  EXPECT_TRUE(refused_soon(port)) << "the port is closed";
  // A connection already accepted outlives its listener.
  EXPECT_EQ(std::get<nlohmann::json>(hub.send("viewer2", cid, encode_base64("pong"))), true);
  EXPECT_EQ(read_exactly(client.get(), 4), "pong");
  // The port is free again at once, even with the connection still open.
  std::int64_t again = value_id(hub.listen("viewer2", port));
  EXPECT_GT(again, cid);
}

// A connection the page's process takes is the page's alone: the host hands
// it over once (with the listener that accepted it), then neither reads nor
// writes it. One the page cannot take is carried by the host as before.
TEST(SocketCommands, ConnectionsHandedToThePageAreTheirsAlone) {
  PageRecorder page;
  // Declared before the hub, like the mutex and `take`, so that they outlive the threads that run
  // the callback.
  struct Handed {
    std::string label;
    std::uint32_t id, listener;
    UniqueFd fd;
  };
  std::mutex mutex;
  std::vector<Handed> handed;
  bool take = true;
  SocketHub hub(page.sink(), [&](const std::string& label, std::uint32_t id, std::uint32_t listener, int fd) {
    std::lock_guard lock(mutex);
    if (!take) return false;
    // The duplicate plays the page process's own descriptor: it keeps the connection open whatever
    // the hub does with `fd` after the callback returns.
    handed.push_back({label, id, listener, UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0))});
    return true;
  });
  TestServer server;
  std::int64_t id = value_id(hub.connect("viewer1", "127.0.0.1", server.port));
  ASSERT_GT(id, 0);
  UniqueFd peer = server.accept();
  // No wait here: the hand-over must be complete by the time connect returns.
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].label, "viewer1");
  EXPECT_EQ(handed[0].id, static_cast<std::uint32_t>(id));
  EXPECT_EQ(handed[0].listener, 0u);
  ::send(peer.get(), "study", 5, 0);
  EXPECT_EQ(read_exactly(handed[0].fd.get(), 5), "study") << "the page's descriptor is the connection";
  ::send(handed[0].fd.get(), "ok", 2, 0);
  EXPECT_EQ(read_exactly(peer.get(), 2), "ok");
  EXPECT_EQ(failure(hub.send("viewer1", id, encode_base64("x"))), "The connection is closed.") << "the host writes none of it";

  int port = free_port();
  std::int64_t lid = value_id(hub.listen("viewer1", port));
  UniqueFd client = dial(port);
  ASSERT_TRUE(client);
  // Polls because the hand-over happens on the accept thread and produces no script that page.wait
  // could catch.
  for (int i = 0; i < 250; ++i) {
    {
      std::lock_guard lock(mutex);
      if (handed.size() == 2) break;
    }
    std::this_thread::sleep_for(20ms);
  }
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].listener, static_cast<std::uint32_t>(lid));
    EXPECT_GT(handed[1].id, static_cast<std::uint32_t>(lid));
    // From here the callback refuses, so the next connection must fall back to the host's reader
    // and arrive as _data scripts.
    take = false;
  }
  ::send(client.get(), "ping", 4, 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(page.scripts().empty()) << "no accept and no data crossed the host";

  std::int64_t carried = value_id(hub.connect("viewer1", "127.0.0.1", server.port));
  UniqueFd other = server.accept();
  ::send(other.get(), "pong", 4, 0);
  ASSERT_TRUE(page.wait([&](auto& s) { return data_of(s, carried) == "pong"; }));
  EXPECT_EQ(handed.size(), 2u);
}

TEST(SocketCommands, ReaderWaitsForThePageBeforeReadingOn) {
  PageRecorder page;
  SocketHub hub(page.sink());
  TestServer server;
  std::int64_t id = value_id(hub.connect("main", "127.0.0.1", server.port));
  UniqueFd peer = server.accept();
  // Held before the peer sends anything, so not even the first chunk is acknowledged.
  page.hold(true);
  // 4 MiB is 64 full chunks, twice the read-ahead of 32, so the reader has to stop partway.
  std::string big(4 * 1024 * 1024, 'z');
  // Needs its own thread: the send blocks once the socket buffers are full, and on the test thread
  // hold(false) would never be reached.
  std::thread writer([&] { ::send(peer.get(), big.data(), big.size(), MSG_NOSIGNAL); });
  ASSERT_TRUE(page.wait([&](auto& s) { return s.size() >= std::size_t(SocketHub::kReadAhead); }));
  // Gives a 33rd script the chance to appear before the count is checked.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(page.scripts().size(), std::size_t(SocketHub::kReadAhead)) << "no more than the read-ahead in flight";
  page.hold(false);
  ASSERT_TRUE(page.wait([&](auto& s) { return data_of(s, id).size() == big.size(); }, 10s));
  writer.join();
}

TEST(SocketCommands, PageGoneClosesItsSocketsAndListenersOnly) {
  PageRecorder page;
  SocketHub hub(page.sink());
  TestServer server;
  std::int64_t mine = value_id(hub.connect("viewer1", "127.0.0.1", server.port));
  UniqueFd peer1 = server.accept();
  std::int64_t other = value_id(hub.connect("main", "127.0.0.1", server.port));
  UniqueFd peer2 = server.accept();
  int port = free_port();
  ASSERT_GT(value_id(hub.listen("viewer1", port)), 0);

  hub.page_gone("viewer1");
  // The recorder outlives the window it stands for, so it still sees the _closed that a real page
  // would miss.
  ASSERT_TRUE(page.wait([&](auto& s) { return count_with(s, "_closed(" + std::to_string(mine) + ")") == 1; }));
  EXPECT_EQ(read_exactly(peer1.get(), 1), "") << "the peer sees the end";
  EXPECT_TRUE(refused_soon(port));
  EXPECT_EQ(count_with(page.scripts(), "_closed(" + std::to_string(other) + ")"), 0u);
  // The other window's connection is still registered and writable, not merely unreported as
  // closed.
  EXPECT_EQ(std::get<nlohmann::json>(hub.send("main", other, "AA==")), true);
}

TEST(SocketCommands, SocketsAreNotInheritedByChildPrograms) {
  PageRecorder page;
  SocketHub hub(page.sink());
  TestServer server;
  ASSERT_GT(value_id(hub.connect("main", "127.0.0.1", server.port)), 0);
  int port = free_port();
  ASSERT_GT(value_id(hub.listen("main", port)), 0);
  UniqueFd client = dial(port);
  // Waits for _accept so that the accepted descriptor exists before the scan.
  ASSERT_TRUE(page.wait([&](auto& s) { return count_with(s, "_accept(") == 1; }));
  int sockets = 0;
  DIR* dir = opendir("/proc/self/fd");
  ASSERT_TRUE(dir);
  while (dirent* e = readdir(dir)) {
    int fd = std::atoi(e->d_name);
    struct stat st{};
    // Skips "." and "..", which atoi would turn into descriptor 0, then the directory handle of
    // this scan and whatever is not a socket.
    if (e->d_name[0] == '.' || fd == dirfd(dir) || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    ++sockets;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
  }
  closedir(dir);
  EXPECT_GE(sockets, 6);  // two connections with their readers' handles, the listener, the test's own
}

TEST(SocketCommands, Base64MatchesTheStandardAlphabet) {
  EXPECT_EQ(encode_base64(""), "");
  EXPECT_EQ(encode_base64("f"), "Zg==");
  EXPECT_EQ(encode_base64("fo"), "Zm8=");
  EXPECT_EQ(encode_base64("foo"), "Zm9v");
  // The length is given because the data ends in a zero byte. FB FF 00 splits into the six-bit
  // values 62, 63, 60 and 0, which covers "+" and "/"; the cases above cover two, one and no
  // padding characters.
  EXPECT_EQ(encode_base64(std::string("\xfb\xff\x00", 3)), "+/8A");
}

}  // namespace
}  // namespace orvel
