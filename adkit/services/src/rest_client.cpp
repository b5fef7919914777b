/*
 * Runs each request as a coroutine: it builds the request, waits for the running engine, starts a
 * transfer, yields until that ends and then calls back. Both operations apply the same reply limit
 * and the same two-step failure report. Url, body and callback are taken by value, so they live in
 * the coroutine and outlast the caller's own variables.
 */
#include "adkit/services/rest_client.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/text.hpp"
#include "engine/core/text_encoding.hpp"
#include "engine/http/engine_client.hpp"

namespace {

std::optional<std::string> errorText(const engine::http::Result& r) {
    return r.error.empty() ? std::nullopt : std::optional<std::string>(r.error);
}

// After a transport failure the callback first gets a report without data.
void reportTransportFailure(const engine::http::Result& r, const RestClient::Callback& callback) {
    if (r.outcome != engine::http::Outcome::TransportFailure) return;
    Response report;
    report.StatusCode = r.status;
    report.Error = errorText(r);
    callback(report);
}

// Data is set whatever the outcome, if only to empty text. That is how a callback tells this
// record from the failure report before it.
Response fullRecord(const engine::http::Result& r) {
    Response full;
    full.StatusCode = r.status;
    full.Error = errorText(r);
    full.Data = engine::decodeText(r.body);
    return full;
}

}  // namespace

void limitReply(engine::http::Request& request, const engine::http::FrameClient& client, std::size_t maxBodyBytes) {
    // Copies the client's defaults over the settings already in the request, so the limit has to
    // be applied after this line.
    request.settings = client.defaults();
    request.settings->maxBodyBytes = maxBodyBytes;
}

engine::Routine RestClient::HttpPost(std::string url, std::string body, Callback callback) {
    engine::http::Request request = engine::http::jsonPost(std::move(url), std::move(body));
    engine::Engine& e = co_await engine::runningEngine();
    engine::http::FrameClient& client = engine::http::frameClient(e);
    limitReply(request, client, kMaxServiceReplyBytes);
    auto transfer = client.start(std::move(request));
    co_await engine::waitFor(*transfer);
    // The report without data has to come first; callbacks can take the record with Data as the
    // last call.
    reportTransportFailure(transfer->result(), callback);
    callback(fullRecord(transfer->result()));
}

engine::Routine RestClient::HttpGet(std::string url, Callback callback) {
    engine::http::Request request;
    request.url = std::move(url);
    engine::Engine& e = co_await engine::runningEngine();
    engine::http::FrameClient& client = engine::http::frameClient(e);
    limitReply(request, client, kMaxServiceReplyBytes);
    auto transfer = client.start(std::move(request));
    co_await engine::waitFor(*transfer);
    // A copy, because the transfer that owns the result is released on the next line while the
    // result is still needed below.
    const engine::http::Result result = transfer->result();
    transfer.reset();  // released at once
    reportTransportFailure(result, callback);
    Response full = fullRecord(result);
    // Data can be dereferenced without a test because fullRecord always fills it. The line is
    // logged before the callback runs.
    engine::logMessage(e.log(), "Data: " + engine::fitForLog(*full.Data));
    callback(full);
}
