/*
 * Keeps a copy of each recorded request in arrival order behind one mutex and passes each to an
 * optional observer. Readers get a snapshot or a count, so they hold no lock afterwards.
 */
#include "devserver/request_log.hpp"

#include <algorithm>
#include <utility>

namespace devserver {

void RequestLog::setObserver(Observer observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void RequestLog::record(RecordedRequest request) {
    Observer observer;
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // Copied under the lock but called after its release, so an observer may read or clear
        // this log without deadlock.
        observer = observer_;
    }
    if (observer) {
        observer(request);
    }
}

std::vector<RecordedRequest> RequestLog::all() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t RequestLog::count(std::string_view path) const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) { return r.path == path; }));
}

void RequestLog::clear() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace devserver
