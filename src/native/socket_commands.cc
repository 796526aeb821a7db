/*
 * Gives the pages of allowed windows TCP connections and listeners through bridge commands, and
 * reports data, accepted connections and closings as scripts handed to a sink. The hub's shared
 * state holds the tables of open sockets and is kept alive by the detached threads that read and
 * accept. A reader pauses while too many of its chunks await evaluation, and the sink's callback
 * wakes it. When a hand-over function takes a new socket, no table entry or reader is made here.
 * The hub's destructor stops the rest and waits until the count of threads is zero.
 */
#include "native/socket_commands.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "native/file_commands.h"
#include "platform/unique_fd.h"

namespace orvel {
namespace {

constexpr std::string_view kBadPort = "bad port";
constexpr std::string_view kBadData = "bad data";
constexpr std::string_view kClosed = "The connection is closed.";
constexpr std::string_view kWindowRefused = "Only the viewer windows can open network connections.";
// Applies to each address tried, so a host with two silent addresses takes up to 30 seconds.
constexpr int kConnectTimeoutMs = 15000;
constexpr int kListenBacklog = 128;
// An accept thread looks at its stop flag after each wait, so this bounds how long an idle
// listener lives on after it was stopped.
constexpr int kAcceptPollMs = 40;
// An error such as running out of descriptors leaves the connection pending, so poll returns at
// once; without the pause the loop would spin.
constexpr auto kAcceptErrorPause = std::chrono::milliseconds(200);

// One sequence for connections and listeners; ids are never reused in the
// process's life, so a late event can never reach a newer socket.
std::atomic<std::uint32_t> NEXT_SOCKET_ID{1};

std::string system_text(int error) { return std::strerror(error); }

// Without this, small writes may be held back until earlier data is acknowledged, which slows
// protocols of short exchanges.
void set_no_delay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  // Changes the one bit and keeps the other status flags.
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

// A second handle of the socket, not inherited by child processes.
UniqueFd duplicate(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// Checked before the port is narrowed to 16 bits: 65616 would otherwise turn into 80.
bool port_in_range(std::int64_t port) { return port >= 1 && port <= 65535; }

// Base64 has no quote or backslash, so any bytes can stand inside the quoted literal. The leading
// test makes the script do nothing on a page that lacks the object.
std::string data_script(std::uint32_t id, std::string_view bytes) {
  return "window.OrvelMacSock&&OrvelMacSock._data(" + std::to_string(id) + ",'" + encode_base64(bytes) + "')";
}

std::string closed_script(std::uint32_t id) {
  return "window.OrvelMacSock&&OrvelMacSock._closed(" + std::to_string(id) + ")";
}

std::string accept_script(std::uint32_t listener, std::uint32_t id) {
  return "window.OrvelMacSock&&OrvelMacSock._accept(" + std::to_string(listener) + "," + std::to_string(id) + ")";
}

}  // namespace

// One open connection. The table holds `fd`; the reader thread reads on a
// duplicate of it, so shutting `fd` down ends the reader's receive.
struct Connection {
  std::uint32_t id = 0;
  std::string label;
  UniqueFd fd;
  // Guards in_flight and stopping. `fd` is guarded by the sockets_mutex of the hub's state
  // instead.
  std::mutex mutex;
  std::condition_variable wake;
  int in_flight = 0;  // chunks handed to the page and not yet evaluated
  bool stopping = false;

  // Call with sockets_mutex held, since the reader resets `fd` under that lock when it ends. A
  // reader can be waiting in either of two places: the notify wakes it from its pause, the
  // shutdown from its receive. The flag is set under the mutex so that a reader about to wait
  // cannot miss it. The entry stays in the table; the reader removes it.
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    ::shutdown(fd.get(), SHUT_RDWR);
  }
};

// Shared by the table and the accept thread, so removing the entry does not destroy what the
// thread still reads. `stop` is atomic because the thread reads it without the table's lock.
struct Listener {
  std::string label;
  std::atomic<bool> stop{false};
};

struct SocketHub::State {
  State(SocketScriptSink s, SocketHandOver h) : sink(std::move(s)), hand_over(std::move(h)) {}

  SocketScriptSink sink;
  SocketHandOver hand_over;
  // May be held while a connection's own mutex is taken, as stop() does. The reader releases its
  // connection's mutex before taking this one, so the two cannot block each other.
  std::mutex sockets_mutex;
  std::map<std::uint32_t, std::shared_ptr<Connection>> sockets;
  std::mutex listeners_mutex;
  std::map<std::uint32_t, std::shared_ptr<Listener>> listeners;
  std::mutex threads_mutex;
  std::condition_variable threads_done;
  // Threads started and not yet finished; guarded by threads_mutex.
  int threads = 0;

  // Starts a detached thread that keeps this state alive and is counted, so
  // that the hub can wait for every thread when it goes.
  template <typename Fn>
  void spawn(std::shared_ptr<State> self, Fn fn) {
    {
      // Counted before the thread exists, so the destructor cannot see zero while one is about to
      // start.
      std::lock_guard lock(threads_mutex);
      ++threads;
    }
    std::thread([self = std::move(self), fn = std::move(fn)]() mutable {
      fn();
      // The captured `self` keeps the mutex and condition alive until this lock is released, even
      // if the hub is gone as soon as the count reaches zero.
      std::lock_guard lock(self->threads_mutex);
      if (--self->threads == 0) self->threads_done.notify_all();
    }).detach();
  }

  void start_reader(std::shared_ptr<State> self, std::shared_ptr<Connection> conn, UniqueFd reader_fd) {
    spawn(self, [self, conn = std::move(conn), fd = std::move(reader_fd)]() mutable { self->read_loop(*conn, fd, conn); });
  }

  // Alternates between waiting for room, receiving one chunk and handing it to the sink. `keep`
  // goes into each callback because the page may evaluate a chunk after this loop has ended.
  void read_loop(Connection& conn, UniqueFd& fd, const std::shared_ptr<Connection>& keep) {
    std::vector<char> buffer(kChunkBytes);
    while (true) {
      {
        std::unique_lock lock(conn.mutex);
        // While the reader waits here the kernel's receive buffer fills, and TCP then slows the
        // peer, so an idle page does not pile up data in memory.
        conn.wake.wait(lock, [&] { return conn.stopping || conn.in_flight < kReadAhead; });
        if (conn.stopping) break;
      }
      ssize_t n;
      do n = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
      while (n < 0 && errno == EINTR);
      // 0 means the peer closed its side or the socket was shut down here, a negative value is an
      // error; both end the connection.
      if (n <= 0) break;
      {
        std::lock_guard lock(conn.mutex);
        // Raised before the sink is called, because the callback may run at once and lower it.
        ++conn.in_flight;
      }
      sink(conn.label, data_script(conn.id, std::string_view(buffer.data(), static_cast<std::size_t>(n))),
           [keep] {
             {
               std::lock_guard lock(keep->mutex);
               --keep->in_flight;
             }
             keep->wake.notify_all();
           });
    }
    {
      // Under the lock: "sockSend" and "sockClose" use the table's handle only while holding it.
      std::lock_guard lock(sockets_mutex);
      // Erasing the entry and closing the handle happen in one locked step, so no command can use
      // the descriptor's number after the system has given it to something else.
      auto it = sockets.find(conn.id);
      if (it != sockets.end() && it->second.get() == &conn) sockets.erase(it);
      conn.fd.reset();
    }
    // Goes through the same sink after the last data script. It is sent however the loop ended,
    // also after sockClose, and needs no pacing, hence the empty callback.
    sink(conn.label, closed_script(conn.id), [] {});
    fd.reset();
  }

  void accept_loop(const std::shared_ptr<State>& self, Listener& listener, std::uint32_t listener_id, UniqueFd& lfd) {
    while (!listener.stop.load()) {
      pollfd p{lfd.get(), POLLIN, 0};
      int ready = ::poll(&p, 1, kAcceptPollMs);
      // Looked at again because the stop may have come during the wait; a connection that arrived
      // meanwhile is then not accepted.
      if (listener.stop.load()) break;
      if (ready <= 0) continue;
      UniqueFd fd(::accept4(lfd.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!fd) {
        // The listener is non-blocking, so if a pending connection vanishes between poll and
        // accept4 the call returns EAGAIN instead of hanging. That and an interruption are normal
        // and need no pause.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) std::this_thread::sleep_for(kAcceptErrorPause);
        continue;
      }
      // The receive and send loops count on a blocking socket: they would take EAGAIN for the end
      // of the connection.
      set_blocking(fd.get(), true);
      set_no_delay(fd.get());
      // Drawn before the hand-over, so sockets served elsewhere and sockets served here share one
      // sequence.
      std::uint32_t id = NEXT_SOCKET_ID.fetch_add(1);
      // The page's process announces it (_accept) before reading it.
      if (hand_over && hand_over(listener.label, id, listener_id, fd.get())) continue;
      // Table and reader each own a descriptor of the same socket, so each can close its own
      // without pulling it from under the other.
      UniqueFd reader_fd = duplicate(fd.get());
      if (!reader_fd) continue;
      auto conn = std::make_shared<Connection>();
      conn->id = id;
      conn->label = listener.label;
      conn->fd = std::move(fd);
      {
        // Entered before the page hears of the id, so a send that answers the announcement at once
        // finds the connection.
        std::lock_guard lock(sockets_mutex);
        sockets[id] = conn;
      }
      // The page learns of the connection before any of its data.
      sink(listener.label, accept_script(listener_id, id), [] {});
      start_reader(self, std::move(conn), std::move(reader_fd));
    }
  }

  // Returns null for an unknown id and also for one that belongs to another window, so a page
  // cannot reach a neighbour's sockets by guessing numbers.
  std::shared_ptr<Connection> find_connection(std::string_view label, std::int64_t id) {
    std::lock_guard lock(sockets_mutex);
    auto it = sockets.find(static_cast<std::uint32_t>(id));
    // The range test makes up for the narrowing in the lookup: 4294967297 is cut down to 1 there
    // and could find socket 1, but is refused here.
    if (id <= 0 || id > UINT32_MAX || it == sockets.end() || it->second->label != label) return nullptr;
    return it->second;
  }
};

SocketHub::SocketHub(SocketScriptSink sink, SocketHandOver hand_over)
    : state_(std::make_shared<State>(std::move(sink), std::move(hand_over))) {}

// Stopping is only a request, so the destructor then waits for the threads themselves. The two
// table locks are released before that wait, because each reader needs sockets_mutex to remove its
// entry on the way out.
SocketHub::~SocketHub() {
  {
    std::lock_guard lock(state_->listeners_mutex);
    for (auto& [id, listener] : state_->listeners) listener->stop = true;
    state_->listeners.clear();
  }
  {
    std::lock_guard lock(state_->sockets_mutex);
    for (auto& [id, conn] : state_->sockets) conn->stop();
  }
  std::unique_lock lock(state_->threads_mutex);
  state_->threads_done.wait(lock, [this] { return state_->threads == 0; });
}

// Blocks its caller through the name lookup and the connection attempts. It tries the host's
// addresses in order and keeps the first that answers; when none does, the failure tells of the
// last one tried.
BridgeResult SocketHub::connect(std::string_view label, const std::string& host, std::int64_t port) {
  if (!socket_window_allowed(label)) return BridgeFailure{std::string(kWindowRefused)};
  if (!port_in_range(port)) return BridgeFailure{std::string(kBadPort)};
  addrinfo hints{};
  // Asks for IPv4 and IPv6 addresses alike.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    return BridgeFailure{"Unknown address " + host};
  // Frees the whole result chain on each way out of the function.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  std::string where = host + ":" + service;
  std::string sentence = "No answer from " + where;
  UniqueFd fd;
  for (addrinfo* ai = found; ai; ai = ai->ai_next) {
    // Non-blocking, so that connect returns EINPROGRESS at once and the poll below can limit the
    // wait.
    UniqueFd attempt(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol));
    if (!attempt) {
      sentence = system_text(errno);
      continue;
    }
    int error = 0;
    if (::connect(attempt.get(), ai->ai_addr, ai->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd p{attempt.get(), POLLOUT, 0};
        int ready;
        do ready = ::poll(&p, 1, kConnectTimeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready == 0) {
          error = ETIMEDOUT;
        } else {
          socklen_t len = sizeof error;
          // poll only tells that the attempt is over. SO_ERROR tells how: 0 for connected,
          // otherwise the reason, such as ECONNREFUSED.
          if (getsockopt(attempt.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
      }
    }
    if (error == 0) {
      fd = std::move(attempt);
      break;
    }
    sentence = error == ECONNREFUSED ? "Connection refused by " + where
               : error == ETIMEDOUT  ? "No answer from " + where
                                     : system_text(error);
  }
  if (!fd) return BridgeFailure{sentence};
  // Non-blocking served the timed connect alone; the reader and send need the blocking mode back.
  set_blocking(fd.get(), true);
  set_no_delay(fd.get());
  std::uint32_t id = NEXT_SOCKET_ID.fetch_add(1);
  // The 0 stands where an accepted connection has its listener's id; ids begin at 1, so it cannot
  // be mistaken for one.
  if (state_->hand_over && state_->hand_over(std::string(label), id, 0, fd.get())) return nlohmann::json(id);
  UniqueFd reader_fd = duplicate(fd.get());
  if (!reader_fd) return BridgeFailure{system_text(errno)};
  auto conn = std::make_shared<Connection>();
  conn->id = id;
  conn->label = std::string(label);
  conn->fd = std::move(fd);
  {
    std::lock_guard lock(state_->sockets_mutex);
    state_->sockets[id] = conn;
  }
  state_->start_reader(state_, std::move(conn), std::move(reader_fd));
  return nlohmann::json(id);
}

// Opens an IPv4 listener on every interface and returns its id as soon as the port is bound;
// accepting happens on a thread of its own.
BridgeResult SocketHub::listen(std::string_view label, std::int64_t port) {
  if (!socket_window_allowed(label)) return BridgeFailure{std::string(kWindowRefused)};
  if (!port_in_range(port)) return BridgeFailure{std::string(kBadPort)};
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return BridgeFailure{system_text(errno)};
  // A receiver is opened again right after the previous retrieve; connections
  // of that one still in TIME_WAIT must not block the port.
  int on = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // errno is saved first because building the text may change it.
    int error = errno;
    std::string p = std::to_string(port);
    if (error == EADDRINUSE) return BridgeFailure{"Port " + p + " is already in use on this computer."};
    if (error == EACCES && port < 1024)
      return BridgeFailure{"Port " + p + " is reserved for the system on this computer. Choose a port above 1023."};
    return BridgeFailure{system_text(error)};
  }
  if (::listen(fd.get(), kListenBacklog) != 0) return BridgeFailure{system_text(errno)};
  // Needed by the accept loop, which must get back to its stop flag even when a connection
  // reported by poll is gone.
  if (!set_blocking(fd.get(), false)) return BridgeFailure{system_text(errno)};
  std::uint32_t id = NEXT_SOCKET_ID.fetch_add(1);
  auto listener = std::make_shared<Listener>();
  listener->label = std::string(label);
  {
    std::lock_guard lock(state_->listeners_mutex);
    state_->listeners[id] = listener;
  }
  auto state = state_;
  // The thread owns the listening descriptor, so the port is freed when the thread ends, which can
  // be a moment after sockUnlisten has returned.
  state_->spawn(state_, [state, listener, id, lfd = std::move(fd)]() mutable {
    state->accept_loop(state, *listener, id, lfd);
  });
  return nlohmann::json(id);
}

// Returns when the kernel has taken all the bytes, which does not mean the peer has read them. On
// a failure part way through, the earlier bytes may already be on their way.
BridgeResult SocketHub::send(std::string_view label, std::int64_t id, std::string_view base64) {
  auto bytes = decode_base64(base64);
  if (!bytes) return BridgeFailure{std::string(kBadData)};
  UniqueFd fd;
  if (auto conn = state_->find_connection(label, id)) {
    // The lock covers only the duplication, during which the reader must not close the handle.
    // Sending runs on the duplicate without the lock, so a slow peer does not hold up the other
    // sockets.
    std::lock_guard lock(state_->sockets_mutex);
    fd = duplicate(conn->fd.get());
  }
  if (!fd) return BridgeFailure{std::string(kClosed)};
  std::size_t sent = 0;
  while (sent < bytes->size()) {
    // A peer that went away must not end the program with SIGPIPE.
    ssize_t n = ::send(fd.get(), bytes->data() + sent, bytes->size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return BridgeFailure{system_text(n < 0 ? errno : EPIPE)};
    sent += static_cast<std::size_t>(n);
  }
  return nlohmann::json(true);
}

// Answers true for an unknown or already closed id as well, so closing twice does no harm. It only
// asks the connection to stop; the reader then removes the entry and reports the closing.
BridgeResult SocketHub::close(std::string_view label, std::int64_t id) {
  if (auto conn = state_->find_connection(label, id)) {
    std::lock_guard lock(state_->sockets_mutex);
    conn->stop();
  }
  return nlohmann::json(true);
}

BridgeResult SocketHub::unlisten(std::string_view label, std::int64_t id) {
  std::lock_guard lock(state_->listeners_mutex);
  // The range is tested before the id is narrowed, so an oversized number cannot name another
  // listener.
  auto it = id > 0 && id <= UINT32_MAX ? state_->listeners.find(static_cast<std::uint32_t>(id)) : state_->listeners.end();
  if (it != state_->listeners.end() && it->second->label == label) {
    it->second->stop = true;
    state_->listeners.erase(it);
  }
  return nlohmann::json(true);
}

// Stops what one window's page opened and leaves other windows alone. Listeners go first, then
// connections; the latter stay in the table until their readers remove them.
void SocketHub::page_gone(const std::string& label) {
  {
    std::lock_guard lock(state_->listeners_mutex);
    for (auto it = state_->listeners.begin(); it != state_->listeners.end();) {
      if (it->second->label == label) {
        it->second->stop = true;
        it = state_->listeners.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::lock_guard lock(state_->sockets_mutex);
  for (auto& [id, conn] : state_->sockets)
    if (conn->label == label) conn->stop();
}

// The handlers keep a reference to the hub, so it must outlive their use by the dispatcher.
void add_socket_commands(BridgeDispatcher& dispatcher, SocketHub& hub) {
  dispatcher.add("sockConnect", [&hub](const BridgeCall& call) {
    return hub.connect(call.label, json_string_field(call.message, "host"), json_number_field(call.message, "port"));
  });
  dispatcher.add("sockListen", [&hub](const BridgeCall& call) {
    return hub.listen(call.label, json_number_field(call.message, "port"));
  });
  dispatcher.add("sockSend", [&hub](const BridgeCall& call) {
    return hub.send(call.label, json_number_field(call.message, "id"), json_string_field(call.message, "data"));
  });
  dispatcher.add("sockClose", [&hub](const BridgeCall& call) {
    return hub.close(call.label, json_number_field(call.message, "id"));
  });
  dispatcher.add("sockUnlisten", [&hub](const BridgeCall& call) {
    return hub.unlisten(call.label, json_number_field(call.message, "id"));
  });
}

// Accepts "main" and "viewer" followed by digits only: "viewer12" passes, while "viewer" and
// "viewer1a" do not.
bool socket_window_allowed(std::string_view label) {
  if (label == "main") return true;
  constexpr std::string_view kViewer = "viewer";
  if (!label.starts_with(kViewer) || label.size() == kViewer.size()) return false;
  for (char c : label.substr(kViewer.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

// Packs three bytes into 24 bits and writes them as four characters of 6 bits each. A rest of one
// or two bytes is padded: "Hi" gives 0x486900, whose groups 18, 6 and 36 are S, G and k, so the
// result is "SGk=".
std::string encode_base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The step through uint8_t matters where char is signed: a byte such as 0xFF would otherwise
    // widen with all its upper bits set and spoil the group.
    std::uint32_t g = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                      std::uint8_t(bytes[i + 2]);
    out += kAlphabet[g >> 18];
    out += kAlphabet[(g >> 12) & 63];
    out += kAlphabet[(g >> 6) & 63];
    out += kAlphabet[g & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest) {
    std::uint32_t g = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) g |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[g >> 18];
    out += kAlphabet[(g >> 12) & 63];
    out += rest == 2 ? kAlphabet[(g >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace orvel
