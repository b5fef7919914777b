#pragma once

#include "engine/http/request.hpp"

#include <engine/core/async_operation.hpp>
#include <engine/core/frame_service.hpp>

#include <cstddef>
#include <memory>

namespace engine::http {

class FrameClient;
class ImageDownload;

namespace detail {
class Exchange;
class ReplyReading;
}  // namespace detail

// One frame-driven request, shared by whoever waits on it. Dropping the last reference while the
// request is in flight aborts it. Main thread only, like the FrameClient that started it.
class Transfer final : public engine::AsyncOperation {
public:
    ~Transfer() override;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool isDone() const override { return done_; }

    // The outcome; throws std::logic_error before isDone().
    const Result& result() const;

    // Aborts the request if it is still in flight; it is then done with the transport failure
    // "request cancelled". Does nothing once done.
    void cancel();

private:
    friend class FrameClient;
    friend class detail::ReplyReading;
    Transfer();
    void complete(Result result);

    FrameClient* client_ = nullptr;               // set while in flight
    std::unique_ptr<detail::Exchange> exchange_;  // the curl handle and buffers, while in flight
    Result result_;
    bool done_ = false;
};

// Frame-driven HTTP on one curl multi handle. poll(), once per frame on the main thread, moves
// every request on without blocking and completes those that have finished. Replies that are
// read off the main thread (images decoded, replies parsed) go to a thread of the client's own,
// started at the first of them, one after the other. Main thread only.
class FrameClient final : public engine::FrameService {
public:
    FrameClient();
    // Requests still in flight and readings not yet done (image downloads included) end with the
    // error "HTTP client shut down". Waits for a read in progress to finish (at most a few hundred
    // ms: the readers' inputs are bounded).
    ~FrameClient() override;
    FrameClient(const FrameClient&) = delete;
    FrameClient& operator=(const FrameClient&) = delete;

    // Queues the request; it goes out at the next poll(). A request that cannot be sent (a header
    // with a line break) comes back already done, as a transport failure.
    std::shared_ptr<Transfer> start(Request request);

    // A GET of `request` whose reply is decoded as an image within the request's image limits,
    // off the main thread; the download is done at the poll() after the decode.
    std::shared_ptr<ImageDownload> downloadImage(Request request);

    // The request, whose finished reply (any outcome) `reader` turns into a value on the client's
    // thread: `reader` is a callable T(const Result&) that touches nothing the main thread does.
    // The ReplyRead<T> is done at the poll() after the read. Defined in reply_read.hpp.
    template <class Reader>
    auto read(Request request, Reader reader);

    // The settings of every request started without its own (the safe Settings{} at first); a change
    // applies to requests started afterwards.
    const Settings& defaults() const;
    void setDefaults(const Settings& settings);

    void poll() override;

    // Transfers in flight (image downloads and other readings count while their request is).
    std::size_t inFlight() const;

private:
    friend class Transfer;
    friend class detail::ReplyReading;
    struct Impl;

    // Moves a new reading on once and, unless that finished it, keeps it moving at each poll().
    void track(const std::shared_ptr<detail::ReplyReading>& reading);
    void moveTransfersOn();
    void detach(Transfer& transfer);
    void forget(detail::ReplyReading& reading);
    void failAll(const char* error);

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::http
