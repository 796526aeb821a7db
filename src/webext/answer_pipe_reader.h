#pragma once
#include <webkit2/webkit-web-extension.h>

namespace orvel {

// The page's reader of answer sockets (answer_pipe_message.h), the global
// __orvelPipes of the application's top frame:
//   read(token, onChunk(Uint8Array), onEnd(complete)) -> false for a token
//     this page was not given; else the body arrives in onChunk, in large
//     pieces, then onEnd(true), or onEnd(false) when it broke off;
//   cancel(token): stops reading and closes the socket (the host then stops
//     the transfer).
void watch_answer_pipes(WebKitWebPage* page);
void add_answer_pipe_reader(JSCContext* context, JSCValue* global, guint64 page_id);
// Closes every socket of the page (a new document, or the page is gone).
void drop_answer_pipes(guint64 page_id);

}  // namespace orvel
