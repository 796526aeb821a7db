#pragma once
#include <webkit2/webkit-web-extension.h>

namespace orvel {

// The sockets the host hands to a page (see socket_message.h), read and written
// in the page's own process: bytes reach the page as ArrayBuffers through
// OrvelMacSock._data(id, buffer) and leave it without a hop through the host.
// The page drives them with __orvelSockets.start(id), .send(id, bytes) and
// .close(id); none of them opens a connection, which only the host does.

// The extension the pages are found through; set once at start.
void set_socket_relay_extension(WebKitWebExtension* extension);

// Defines __orvelSockets in the top frame of one of the application's pages.
void add_socket_relay(JSCContext* context, WebKitWebPage* page);

// Takes a socket the host hands to `page`; FALSE for any other message.
gboolean take_socket(WebKitWebPage* page, WebKitUserMessage* message, gpointer);

// Closes every socket of the page: its document was replaced or it is gone.
void drop_page_sockets(guint64 page_id);

}  // namespace orvel
