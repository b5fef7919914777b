#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// One request as the server received it, recorded before its handler ran.
struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // path and query as sent
    std::string contentType;
    std::string body;          // at most the log's body prefix (RequestLogLimits::bodyBytes)
    std::size_t bodySize = 0;  // bytes of the whole body as received; set by RequestLog::record
};

// How much the log keeps, so that a server that runs for days stays within a few megabytes.
struct RequestLogLimits {
    std::size_t requests = 1000;      // the most recent requests; older ones are dropped
    std::size_t bodyBytes = 16384;    // of each body, the first bytes
    std::size_t countedPaths = 4096;  // distinct paths that count() tracks
};

// The server's record of the requests it got, in arrival order: the most recent
// `limits.requests` of them, each body cut to its first `limits.bodyBytes`. count() goes on
// counting requests whose records were dropped, for the first `limits.countedPaths` distinct
// paths since the last clear(); a path first seen after that counts 0. Thread-safe: the
// server's worker threads append while tests read.
class RequestLog {
public:
    using Observer = std::function<void(const RecordedRequest&)>;

    explicit RequestLog(RequestLogLimits limits = {}) : limits_(limits) {}

    // Called for every request after it is recorded (body cut as kept), on the worker thread
    // that got it. Set it before the server starts.
    void setObserver(Observer observer);

    void record(RecordedRequest request);
    std::vector<RecordedRequest> all() const;
    // Requests made to `path` since the last clear(), kept or dropped.
    std::size_t count(std::string_view path) const;
    void clear();

private:
    const RequestLogLimits limits_;
    mutable std::mutex mutex_;
    std::deque<RecordedRequest> requests_;
    std::map<std::string, std::size_t, std::less<>> counts_;
    Observer observer_;
};

}  // namespace devserver
