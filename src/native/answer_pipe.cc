#include "native/answer_pipe.h"

#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "webext/answer_pipe_message.h"

namespace orvel {
namespace {

// Bytes the socket may hold before the host waits for the page: a few
// packets, so that the reader drains several at each wake.
constexpr int kSendBuffer = 1 << 20;

bool send_packet(int socket, const char* data, std::size_t size) {
  for (;;) {
    ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(size)) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;  // the reader is gone (EPIPE, ECONNRESET) or the socket failed
  }
}

}  // namespace

std::optional<std::pair<UniqueFd, UniqueFd>> answer_socket_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
  std::pair<UniqueFd, UniqueFd> pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
  // The system caps this at its own limit; the default (about 200 KiB) still holds three packets.
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
  return pair;
}

bool send_answer_packets(ByteSource& source, int socket) {
  std::string packet(1 + kPacketBodyBytes, '\0');
  packet[0] = kPacketData;
  for (;;) {
    std::ptrdiff_t got = source.read(packet.data() + 1, kPacketBodyBytes);
    if (got < 0) return false;
    if (got == 0) return send_packet(socket, &kPacketEnd, 1);
    if (!send_packet(socket, packet.data(), 1 + static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace orvel
