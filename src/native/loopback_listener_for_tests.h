#pragma once
// For tests that play a network peer: a TCP listener on 127.0.0.1 at a port
// the system picks, so parallel test runs never collide.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace orvel {

// The listening descriptor (close-on-exec); `port` receives its port.
inline int listen_on_loopback(int& port, int backlog = 16) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd, backlog);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace orvel
