#pragma once

#include "engine/http/frame_client.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine::http {

namespace detail {
struct ReplyJob;
class ReplyWorker;

// For tests: runs `hook` on the client's worker thread before each read of a reply (an image
// decode included); an empty hook removes it.
void setReadHook(std::function<void()> hook);

// A frame-driven request whose finished reply, whatever its outcome, is read on its client's
// worker thread; a later poll() of the client takes the reading back, and only then is it done.
// What the reading makes is kept by the kind built on this. Main thread only. Dropping the last
// reference aborts the request, or lets a read in progress go to waste.
class ReplyReading : public engine::AsyncOperation {
public:
    ~ReplyReading() override;
    ReplyReading(const ReplyReading&) = delete;
    ReplyReading& operator=(const ReplyReading&) = delete;

    bool isDone() const override { return done_; }

    // The request's outcome, its body included (it comes back from the worker); throws
    // std::logic_error before isDone().
    const Result& response() const;

    // Why the reply was not read: "request cancelled", "HTTP client shut down", or what the reader
    // threw; empty when it was read. Throws std::logic_error before isDone().
    const std::string& unread() const;

    // Aborts the request, or gives up a read in progress; it is then done, unread, with "request
    // cancelled" (a body that was being read is not kept). Does nothing once done.
    void cancel();

protected:
    explicit ReplyReading(std::shared_ptr<Transfer> transfer);
    void requireDone(const char* what) const;

private:
    friend class engine::http::FrameClient;

    // Runs on the worker with the finished reply; writes only what the kind shares with it.
    virtual std::function<void(const Result&)> reader() = 0;
    // On the main thread, once the worker is done: takes over what the reader wrote.
    virtual void take() = 0;
    // On the main thread when the reply will not be read, with the reason.
    virtual void giveUp(const std::string& reason) = 0;

    // Moves the reading on at a poll of its client: hands a finished request to `worker`, takes
    // a finished read back. True once done.
    bool moveOn(ReplyWorker& worker);
    void finish(std::string unread);

    FrameClient* client_ = nullptr;  // set until done
    std::shared_ptr<Transfer> transfer_;
    std::shared_ptr<ReplyJob> job_;  // while the worker has it
    std::string unread_;
    bool done_ = false;
};

}  // namespace detail

// A frame-driven request whose reply is read into a T off the main thread by the function given
// to FrameClient::read: a parse of a big or hostile body costs the frame nothing.
template <class T>
class ReplyRead final : public detail::ReplyReading {
public:
    // What the reader made of the reply; empty when it was not read (see unread()). Throws
    // std::logic_error before isDone().
    const std::optional<T>& value() const {
        requireDone("reply value read before it is done");
        return value_;
    }
    std::optional<T>& value() {
        requireDone("reply value read before it is done");
        return value_;
    }

private:
    friend class FrameClient;
    using Read = std::function<T(const Result&)>;
    ReplyRead(std::shared_ptr<Transfer> transfer, Read read)
        : ReplyReading(std::move(transfer)), read_(std::move(read)) {}

    std::function<void(const Result&)> reader() override {
        return [slot = slot_, read = std::move(read_)](const Result& reply) { slot->emplace(read(reply)); };
    }
    void take() override { value_ = std::move(*slot_); }
    void giveUp(const std::string&) override {}

    Read read_;
    std::shared_ptr<std::optional<T>> slot_ = std::make_shared<std::optional<T>>();  // the worker's
    std::optional<T> value_;                                                         // the main thread's
};

template <class Reader>
auto FrameClient::read(Request request, Reader reader) {
    using T = std::invoke_result_t<Reader&, const Result&>;
    std::shared_ptr<ReplyRead<T>> reading(new ReplyRead<T>(start(std::move(request)), std::move(reader)));
    track(reading);
    return reading;
}

}  // namespace engine::http
