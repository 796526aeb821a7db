#pragma once
// The web process's side of an answer socket (answer_pipe_message.h): reads
// the packets waiting on it without blocking.
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>

#include "webext/answer_pipe_message.h"

namespace orvel {

struct Drained {
  std::size_t bytes = 0;  // body bytes put in the buffer this time
  bool ended = false;     // no more will come: the end mark, a closed socket or a failure
  bool complete = false;  // it ended with the end mark
};

// The packets the socket holds now, their body bytes put one after another
// in `buffer` while a whole packet still fits (the rest waits for the next
// call), so that the page gets its bytes in large pieces. `capacity` must
// hold at least one packet's body.
inline Drained drain_packets(int socket, char* buffer, std::size_t capacity) {
  Drained out;
  while (capacity - out.bytes >= kPacketBodyBytes) {
    char kind = 0;
    iovec parts[2] = {{&kind, 1}, {buffer + out.bytes, kPacketBodyBytes}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t got = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0 || (message.msg_flags & MSG_TRUNC) || (kind != kPacketData && kind != kPacketEnd)) {
      out.ended = true;  // closed without the end mark, failed, or not this protocol
      break;
    }
    if (kind == kPacketEnd) {
      out.ended = out.complete = true;
      break;
    }
    out.bytes += static_cast<std::size_t>(got) - 1;
  }
  return out;
}

}  // namespace orvel
