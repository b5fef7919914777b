#pragma once

#include "engine/http/request.hpp"

namespace engine::http {

// Sends the request and blocks the calling thread until the exchange is over (at most the
// request's totalTimeout). Any thread may call it; each call uses a connection of its own.
Result send(const Request& request);

}  // namespace engine::http
