#pragma once

#include <httplib.h>

namespace devserver {

// A request as the route modules see it, once the server has read it whole, and the reply they fill.
using Request = httplib::Request;
using Response = httplib::Response;

}  // namespace devserver
