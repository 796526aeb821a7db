#pragma once
#include <cstddef>

namespace orvel {

// A long answer of the host (the proxy's streamed body) can reach a page
// through a socket of its own instead of the custom scheme, which moves an
// answer in 8 KiB messages, each costing the web view a shared-memory
// mapping on both sides. The host sends the page's web process one end of a
// SOCK_SEQPACKET pair in this message, with the answer's token as the
// parameter (type "s"); the scheme answer then carries the token in
// kAnswerPipeHeader and an empty body. Shared by the host and the web
// extension that reads the socket.
inline constexpr const char* kAnswerPipeMessage = "orvel-answer-pipe";
inline constexpr const char* kAnswerPipeMessageType = "s";
inline constexpr const char* kAnswerPipeHeader = "X-Orvel-Pipe";
// The request header of a page that can read such a socket.
inline constexpr const char* kAnswerPipeRequestHeader = "X-Orvel-Body";
inline constexpr const char* kAnswerPipeRequestValue = "pipe";

// Each packet starts with its kind: body bytes follow kPacketData; kPacketEnd
// (alone) says the body is complete. A socket that closes without kPacketEnd
// means the answer broke off.
inline constexpr char kPacketData = 'D';
inline constexpr char kPacketEnd = 'E';
// The most body bytes in one packet (a packet must fit the socket's send buffer).
inline constexpr std::size_t kPacketBodyBytes = 64 * 1024;

}  // namespace orvel
