#include "tools/devserver/request_log.hpp"

#include <utility>

namespace devserver {

void RequestLog::setObserver(Observer observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void RequestLog::record(RecordedRequest request) {
    request.bodySize = request.body.size();
    if (request.body.size() > limits_.bodyBytes) {
        request.body.resize(limits_.bodyBytes);
        request.body.shrink_to_fit();
    }
    Observer observer;
    {
        const std::lock_guard lock(mutex_);
        if (const auto counted = counts_.find(request.path); counted != counts_.end()) {
            ++counted->second;
        } else if (counts_.size() < limits_.countedPaths) {
            counts_.emplace(request.path, 1);
        }
        if (limits_.requests > 0) {
            if (requests_.size() == limits_.requests) {
                requests_.pop_front();
            }
            requests_.push_back(request);
        }
        observer = observer_;
    }
    if (observer) {
        observer(request);
    }
}

std::vector<RecordedRequest> RequestLog::all() const {
    const std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::size_t RequestLog::count(std::string_view path) const {
    const std::lock_guard lock(mutex_);
    const auto counted = counts_.find(path);
    return counted == counts_.end() ? 0 : counted->second;
}

void RequestLog::clear() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
    counts_.clear();
}

}  // namespace devserver
