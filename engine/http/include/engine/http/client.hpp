#pragma once

#include "engine/http/request.hpp"

#include <atomic>

namespace engine::http {

// Sends the request and blocks the calling thread until the exchange is over (at most the
// request's totalTimeout). Any thread may call it; each call uses a connection of its own.
Result send(const Request& request);
// The same, abandoned soon after `*cancelled` turns true (checked by curl's progress callback,
// several times a second, also while connecting): the result is then a transport failure whose
// error reads "cancelled". A null `cancelled` never cancels.
Result send(const Request& request, const std::atomic<bool>* cancelled);

}  // namespace engine::http
