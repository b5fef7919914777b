/*
 * Runs one request to its end on the calling thread. A request with malformed headers, or one
 * already cancelled, is answered before any curl handle is made. Otherwise a local Exchange
 * configures the handle, curl_easy_perform() blocks while the callbacks gather the reply, and
 * finish() turns curl's code into a Result.
 */
#include "engine/http/client.hpp"

#include "exchange.hpp"

namespace engine::http {

namespace {
// curl's progress callback: a non-zero answer aborts the transfer.
int abortWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_acquire) ? 1 : 0;
}
}  // namespace

Result send(const Request& request) { return send(request, nullptr); }

Result send(const Request& request, const std::atomic<bool>* cancelled) {
    if (std::string problem = detail::requestProblem(request); !problem.empty()) {
        return detail::transportFailure(std::move(problem));
    }
    if (cancelled && cancelled->load(std::memory_order_acquire)) return detail::transportFailure("cancelled");
    detail::Exchange exchange(request);
    if (cancelled) {
        // curl passes the flag back as it is; it only reads it.
        void* flag = const_cast<std::atomic<bool>*>(cancelled);
        curl_easy_setopt(exchange.handle(), CURLOPT_XFERINFOFUNCTION, &abortWhenCancelled);
        curl_easy_setopt(exchange.handle(), CURLOPT_XFERINFODATA, flag);
        // curl does not call the progress callback by default; without this line the flag would go
        // unread during the transfer.
        curl_easy_setopt(exchange.handle(), CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(exchange.handle());
    if (code == CURLE_ABORTED_BY_CALLBACK) return detail::transportFailure("cancelled");
    return exchange.finish(code);
}

}  // namespace engine::http
