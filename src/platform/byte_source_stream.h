#pragma once
#include <gio/gio.h>

#include <memory>

#include "main/scheme_answer.h"

namespace orvel {

// A GInputStream over a ByteSource: the web view reads it on its own worker
// thread (GInputStream's default asynchronous read runs the blocking read
// there), and a source that breaks off becomes a read error, so that a cut
// answer fails in the page instead of arriving as a shorter body.
GInputStream* byte_source_stream_new(std::shared_ptr<ByteSource> source);

}  // namespace orvel
