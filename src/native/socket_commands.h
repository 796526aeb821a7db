#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "native/bridge.h"

namespace orvel {

// Hands one script to the page of window `label`; `done` runs once the page has
// evaluated it, or at once when there is no such window. Any thread.
using SocketScriptSink = std::function<void(const std::string& label, std::string script, std::function<void()> done)>;

// Hands a connected socket to the web process of the page of `label`, which
// then reads and writes it itself (no byte crosses the host): true once that
// process holds its own descriptor of it, false when the page cannot take it
// and the host carries its bytes. `listener` is 0 for a connection the page
// opened. Called on a connecting or accepting thread, never the main one; blocks
// until the page's process answered.
using SocketHandOver = std::function<bool(const std::string& label, std::uint32_t id, std::uint32_t listener, int fd)>;

// Raw TCP connections and listeners lent to the viewer pages (the DICOM
// client's C-ECHO/FIND/GET/MOVE). Events reach the page that opened the socket
// as OrvelMacSock._accept/_data/_closed scripts, in order per connection,
// unless the hub hands the connection to the page's own process (SocketHandOver).
//
// Each connection has one reader thread and each listener one accept thread.
// A reader keeps at most kReadAhead chunks in flight towards the page and
// waits for the page to take them before reading on, so a slow page slows the
// peer through TCP instead of piling up scripts.
class SocketHub {
 public:
  static constexpr std::size_t kChunkBytes = 65536;
  static constexpr int kReadAhead = 32;

  explicit SocketHub(SocketScriptSink sink, SocketHandOver hand_over = nullptr);
  ~SocketHub();  // shuts every socket down and waits for its threads
  SocketHub(const SocketHub&) = delete;
  SocketHub& operator=(const SocketHub&) = delete;

  BridgeResult connect(std::string_view label, const std::string& host, std::int64_t port);
  BridgeResult listen(std::string_view label, std::int64_t port);
  BridgeResult send(std::string_view label, std::int64_t id, std::string_view base64);
  BridgeResult close(std::string_view label, std::int64_t id);
  BridgeResult unlisten(std::string_view label, std::int64_t id);

  // The page of `label` closed or is being replaced: its connections are shut
  // down (their _closed goes nowhere) and its listeners stopped.
  void page_gone(const std::string& label);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Registers "sockConnect", "sockListen", "sockSend", "sockClose" and "sockUnlisten".
void add_socket_commands(BridgeDispatcher& dispatcher, SocketHub& hub);

// Whether the window may hold sockets: "main" and "viewer<n>" only.
bool socket_window_allowed(std::string_view label);

// Standard Base64 with "=" padding.
std::string encode_base64(std::string_view bytes);

}  // namespace orvel
