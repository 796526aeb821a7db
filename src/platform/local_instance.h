#pragma once
// Single instance without GTK. The desktop's hand-over goes through D-Bus
// once GTK is up, but a launch without a session bus (minimal desktops) or
// without a display (scripts, remote shells) cannot take that road. So the
// running instance always holds a lock in a folder of the user's runtime
// folder (mode 0700, owned by the user) and listens on a socket beside it; a
// later launch that finds the lock held sends its working folder and
// arguments through the socket and ends, before anything needs a display.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace orvel {

// What a later launch hands over: its working folder and its whole argument
// list (the program's own path first).
struct HandOver {
  std::string cwd;
  std::vector<std::string> args;
};

// The message form: the working folder, then each argument preceded by a NUL.
std::string encode_hand_over(const HandOver& hand_over);
HandOver decode_hand_over(const std::string& message);

// The running instance's end: holds the lock and the listening socket.
class LocalInstanceServer {
 public:
  LocalInstanceServer(UniqueFd lock, UniqueFd listener, std::string socket_path);
  ~LocalInstanceServer();
  LocalInstanceServer(const LocalInstanceServer&) = delete;
  LocalInstanceServer& operator=(const LocalInstanceServer&) = delete;

  // The listening socket, readable when a later launch connects.
  int listener() const { return listener_.get(); }
  // Takes one waiting connection: its hand-over, acknowledged, or none when
  // nothing valid came within `timeout_ms` or the peer is another user.
  std::optional<HandOver> accept_hand_over(int timeout_ms);

 private:
  UniqueFd lock_;
  UniqueFd listener_;
  std::string socket_path_;
};

struct LocalInstanceClaim {
  std::unique_ptr<LocalInstanceServer> server;  // this launch is the running instance
  bool handed_over = false;                     // a running instance exists: this launch ends
  bool held_elsewhere = false;                  // a running instance exists; nothing was handed over
  std::string error;                            // none of these: why (the launch runs on its own)
};

// Takes the instance lock in `folder` (created with mode 0700 when missing;
// refused when it is not a folder of this user with that mode). When another
// instance holds it, hands `mine` over (trying to connect 40 times, 25 ms
// apart, and waiting at most 10 seconds for the acknowledgement), unless
// `hand_over_when_held` is false: the caller hands over another way.
LocalInstanceClaim claim_local_instance(const std::string& folder, const HandOver& mine,
                                        bool hand_over_when_held = true);

}  // namespace orvel
