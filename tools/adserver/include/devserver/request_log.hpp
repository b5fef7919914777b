#pragma once

#include <cstddef>
#include <functional>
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
    std::string body;
};

// The server's record of every request it got, in arrival order. Thread-safe: the server's
// worker threads append while tests read.
class RequestLog {
public:
    using Observer = std::function<void(const RecordedRequest&)>;

    // Called for every request after it is recorded, on the worker thread that got it.
    // Set it before the server starts.
    void setObserver(Observer observer);

    void record(RecordedRequest request);
    std::vector<RecordedRequest> all() const;
    std::size_t count(std::string_view path) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    Observer observer_;
};

}  // namespace devserver
