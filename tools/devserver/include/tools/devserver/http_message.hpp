#pragma once

#include <cstddef>
#include <map>
#include <regex>
#include <string>
#include <string_view>

namespace devserver {

// Header names compare without regard to case, as HTTP says.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using Headers = std::multimap<std::string, std::string, HeaderNameLess>;
using Params = std::multimap<std::string, std::string, std::less<>>;

// A request as the route modules see it, once the server has read it whole.
struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // the target's path, percent-decoded
    Params params;       // the target's query, decoded ('+' reads as a space)
    Headers headers;
    std::string body;
    std::smatch matches;  // the route's pattern matched against path; set by the router

    bool has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
    // The first value of the header, "" without one.
    std::string get_header_value(std::string_view name) const;
    bool has_param(std::string_view name) const { return params.find(name) != params.end(); }
    // The first value of the query parameter, "" without one.
    std::string get_param_value(std::string_view name) const;
};

// Sets request.target and what the server reads from it: path and params.
void setTarget(Request& request, std::string target);

// The reply a route fills. A handler that sets no status answers 200.
struct Response {
    int status = 200;
    Headers headers;
    std::string body;

    // body with its Content-Type, replacing an earlier one.
    void set_content(std::string content, std::string_view contentType);
    // Adds a header; one already there of that name stays.
    void set_header(std::string_view name, std::string_view value);
    bool has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
    std::string get_header_value(std::string_view name) const;
};

}  // namespace devserver
