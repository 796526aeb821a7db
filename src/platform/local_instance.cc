/*
 * Decides by an flock on a file whether a launch becomes the running instance or passes its
 * arguments to the one that is. The claim checks the folder and tries the lock without waiting.
 * With the lock it binds the socket and moves both descriptors into a server; without it, it
 * connects to that socket as a client. On the wire go a 4-byte length in host byte order and the
 * encoded text, and one byte comes back as acknowledgement. The socket file is created and removed
 * only by the lock's holder.
 */
#include "platform/local_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace orvel {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr mode_t kFolderMode = 0700;
// Forty tries have 39 pauses of 25 ms between them, 975 ms in all. They cover the gap in which the
// running instance has its lock but does not listen yet.
constexpr int kConnectTries = 40;
constexpr auto kConnectPause = std::chrono::milliseconds(25);
constexpr int kAckTimeoutMs = 10000;
// A hand-over of tens of thousands of paths stays far below this.
constexpr std::uint32_t kMaxMessage = 16u * 1024 * 1024;
constexpr char kAck = 1;

// Waits until `fd` is ready for `events` or `deadline` passes.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    // Worked out afresh on each pass, so signals that interrupt poll cannot stretch the wait. Less
    // than a whole millisecond counts as passed, so a timeout of 0 fails without polling.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    int got = ::poll(&p, 1, static_cast<int>(left.count()));
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

// One deadline covers the whole block, however many pieces it arrives in. A stream that ends early
// is a failure; a size of 0 succeeds without touching the socket.
bool read_exactly(int fd, char* out, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    if (!wait_for(fd, POLLIN, deadline)) return false;
    ssize_t got = ::read(fd, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, a peer that has closed its end would raise SIGPIPE, which ends the
    // process by default; this way send just fails.
    ssize_t put = ::send(fd, data, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminating NUL must both fit, so a length equal to the array's size is
  // already too long.
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// The folder exists (made now if missing), is a real folder of this user and
// no one else may enter it.
std::string check_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return "cannot create " + folder;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder is refused too.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != ::getuid()) return folder + " belongs to another user";
  if ((st.st_mode & 0777) != kFolderMode) return folder + " may be entered by others";
  return {};
}

// Only a failed connect is tried again, each time with a new socket. Once connected, a failed send
// or a missing acknowledgement ends the attempt, so the message is not sent twice.
bool hand_over(const std::string& socket_path, const HandOver& mine) {
  auto addr = socket_address(socket_path);
  if (!addr) return false;
  std::string message = encode_hand_over(mine);
  if (message.size() > kMaxMessage) return false;
  for (int attempt = 0; attempt < kConnectTries; attempt++) {
    if (attempt) std::this_thread::sleep_for(kConnectPause);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) continue;
    std::uint32_t size = static_cast<std::uint32_t>(message.size());
    if (!write_all(fd.get(), reinterpret_cast<const char*>(&size), sizeof size) ||
        !write_all(fd.get(), message.data(), message.size()))
      return false;
    char ack = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAckTimeoutMs);
    return read_exactly(fd.get(), &ack, 1, deadline) && ack == kAck;
  }
  return false;
}

}  // namespace

std::string encode_hand_over(const HandOver& hand_over) {
  std::string out = hand_over.cwd;
  for (const std::string& arg : hand_over.args) {
    out += '\0';
    out += arg;
  }
  return out;
}

// In "/b", NUL, "prog", NUL, "x.dcm" the NULs are at 2 and 7: the folder is the first 2
// characters, the first argument the 4 from 3, the last one runs from 8 to the end. Two NULs in a
// row give an empty argument.
HandOver decode_hand_over(const std::string& message) {
  HandOver out;
  std::size_t at = message.find('\0');
  out.cwd = message.substr(0, at);
  while (at != std::string::npos) {
    std::size_t next = message.find('\0', at + 1);
    out.args.push_back(message.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return out;
}

LocalInstanceServer::LocalInstanceServer(UniqueFd lock, UniqueFd listener, std::string socket_path)
    : lock_(std::move(lock)), listener_(std::move(listener)), socket_path_(std::move(socket_path)) {}

LocalInstanceServer::~LocalInstanceServer() {
  // The socket file goes while the lock is still held, since members are destroyed after this
  // body. Released earlier, the lock could let a new launch bind its socket, which the unlink
  // would then remove.
  listener_.reset();
  ::unlink(socket_path_.c_str());
}

std::optional<HandOver> LocalInstanceServer::accept_hand_over(int timeout_ms) {
  // Waiting for the connection and reading the message share this one deadline.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  if (!wait_for(listener_.get(), POLLIN, deadline)) return std::nullopt;
  UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!fd) return std::nullopt;
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != ::getuid())
    return std::nullopt;
  std::uint32_t size = 0;
  // The length is checked before the buffer is allocated, so a wrong one cannot ask for up to 4
  // GiB.
  if (!read_exactly(fd.get(), reinterpret_cast<char*>(&size), sizeof size, deadline) || size > kMaxMessage)
    return std::nullopt;
  std::string message(size, '\0');
  if (!read_exactly(fd.get(), message.data(), size, deadline)) return std::nullopt;
  write_all(fd.get(), &kAck, 1);
  return decode_hand_over(message);
}

LocalInstanceClaim claim_local_instance(const std::string& folder, const HandOver& mine, bool hand_over_when_held) {
  LocalInstanceClaim claim;
  claim.error = check_folder(folder);
  if (!claim.error.empty()) return claim;
  std::string lock_path = folder + "/" + kLockName;
  std::string socket_path = folder + "/" + kSocketName;
  // The file itself means nothing: it stays behind after a run, and only the flock on it counts.
  // The kernel drops that when the last descriptor of this open is closed, also after a crash.
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) {
    claim.error = "cannot open " + lock_path;
    return claim;
  }
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      claim.error = "cannot lock " + lock_path;
      return claim;
    }
    if (!hand_over_when_held) {
      claim.held_elsewhere = true;
      return claim;
    }
    // Ends this launch even when the running instance never takes the
    // hand-over: a second instance on the same storage would be worse.
    hand_over(socket_path, mine);
    claim.handed_over = true;
    return claim;
  }
  auto addr = socket_address(socket_path);
  // Non-blocking, so that accept4 returns at once if the waiting connection has gone between poll
  // and accept.
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  ::unlink(socket_path.c_str());  // left by an instance that did not end cleanly; we hold the lock
  if (!addr || !listener || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::listen(listener.get(), 16) != 0) {
    claim.error = "cannot listen on " + socket_path;
    return claim;
  }
  claim.server = std::make_unique<LocalInstanceServer>(std::move(lock), std::move(listener), socket_path);
  return claim;
}

}  // namespace orvel
