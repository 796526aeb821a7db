#pragma once
#include <optional>
#include <utility>

#include "main/scheme_answer.h"
#include "platform/unique_fd.h"

namespace orvel {

// A connected SOCK_SEQPACKET pair (close-on-exec) for one answer: the host
// writes into the first, the page's web process reads the second. None when
// the system refuses.
std::optional<std::pair<UniqueFd, UniqueFd>> answer_socket_pair();

// Sends a streamed body into `socket` as packets (see answer_pipe_message.h):
// the bytes as they come, then the end mark once the body is complete. A body
// that breaks off is ended without the mark; a reader that closed its end
// stops the sending. Blocks until then; true when the whole body went out.
bool send_answer_packets(ByteSource& source, int socket);

}  // namespace orvel
