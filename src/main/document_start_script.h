#pragma once

namespace orvel {

// Script run at document start in every frame of every window (inject/document-start.js).
extern const char* const kDocumentStartScript;

}  // namespace orvel
