#pragma once

#include "engine/http/request.hpp"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace engine::http::detail {

// Initialises libcurl once per process; safe to call from any thread.
void initCurl();

// Why the request cannot be sent at all (a malformed header), or empty when it can.
std::string requestProblem(const Request& request);

Result transportFailure(std::string error);

// The address as it goes out: in its path, query and fragment every byte that curl refuses or the
// request line cannot carry (controls, space, DEL, and every byte of 0x80 and above) becomes %XX;
// all else, '%' and existing escapes included, stays as written. The scheme and authority are
// left alone: encoding there would change what host is asked.
std::string sendableUrl(std::string_view url);

// One curl easy handle set up for a request, with the buffers that collect its reply. The same
// set-up serves blocking and frame-driven requests. The request must be free of requestProblem().
class Exchange {
public:
    explicit Exchange(Request request);
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    CURL* handle() const { return handle_.get(); }

    // The result once curl has finished the exchange with `code`; moves the body out.
    Result finish(CURLcode code);

private:
    struct HandleCleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    struct ListCleanup {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    void addHeaderLine(const std::string& line);

    Request request_;  // curl reads the URL and body from here while the exchange runs
    Settings settings_;
    char errorText_[CURL_ERROR_SIZE] = {};
    std::string body_;
    std::string statusLine_;
    bool bodyTooLarge_ = false;
    std::unique_ptr<curl_slist, ListCleanup> headers_;
    // Last, so it is cleaned up first, while everything it points to still exists.
    std::unique_ptr<CURL, HandleCleanup> handle_;
};

}  // namespace engine::http::detail
