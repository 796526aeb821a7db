#pragma once
#include <memory>

#include "dictation/dictation.h"

namespace orvel {

// The dictation engine of the program: the default microphone through
// PortAudio, the speech library found beside the program, the model in the
// user's data folder and the published model download.
std::shared_ptr<DictationEngine> make_desktop_dictation();

}  // namespace orvel
