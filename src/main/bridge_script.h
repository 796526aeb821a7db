#pragma once

namespace orvel {

// Script run at document start in the top document of every window (inject/bridge.js).
extern const char* const kBridgeScript;

}  // namespace orvel
