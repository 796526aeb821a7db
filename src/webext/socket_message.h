#pragma once

namespace orvel {

// The message with which the host hands a connected TCP socket to the web
// process of the page that asked for it: parameters (socket id, listener id or
// 0 for a connection the page opened) and the socket as the one descriptor of
// its list. The reply's parameter is true once the page's process holds it.
inline constexpr const char* kSocketMessage = "orvel-socket";
inline constexpr const char* kSocketMessageType = "(uu)";

}  // namespace orvel
