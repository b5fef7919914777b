/*
 * Runs many HTTP requests at once on one curl multi handle, moved on by poll() without blocking
 * the caller. start() gives curl an Exchange and lists its Transfer; poll() lets curl work,
 * completes finished transfers and then moves on the readings, whose replies are read on the
 * worker thread. Both lists hold raw pointers, so an entry must leave its list before its object
 * dies. A Transfer's client_ is set just while curl has its handle, which tells cancel() and the
 * destructor whether there is something to detach.
 */
#include "engine/http/frame_client.hpp"

#include "engine/http/image_download.hpp"
#include "exchange.hpp"
#include "reply_worker.hpp"

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>
#include <vector>

namespace engine::http {

namespace {
// curl's own work (a poll() of every open connection) runs at most once per this much real time,
// unless a request was started since: the network moves in real time, and headless runs step
// frames far faster than a game's. A request waits at most this much longer for its reply.
constexpr auto kPerformInterval = std::chrono::milliseconds(1);
}  // namespace

struct FrameClient::Impl {
    CURLM* multi = nullptr;
    std::vector<Transfer*> inFlight;
    std::chrono::steady_clock::time_point lastPerform{};
    bool started = false;                         // a request was added since the last perform
    std::vector<detail::ReplyReading*> readings;  // not yet done
    Settings defaults;
    // Last, so its thread is joined before anything else goes.
    detail::ReplyWorker worker;
};

Transfer::Transfer() = default;

Transfer::~Transfer() {
    // Dropping an unfinished transfer aborts it. This runs before the members go, so detach()
    // still finds the exchange.
    if (client_ != nullptr) {
        client_->detach(*this);
    }
}

const Result& Transfer::result() const {
    if (!done_) {
        throw std::logic_error("HTTP transfer result read before it is done");
    }
    return result_;
}

void Transfer::cancel() {
    if (client_ != nullptr) {
        // Detached before complete(), which destroys the easy handle that curl's multi handle
        // would still be using.
        client_->detach(*this);
        complete(detail::transportFailure("request cancelled"));
    }
}

void Transfer::complete(Result result) {
    exchange_.reset();
    result_ = std::move(result);
    done_ = true;
}

FrameClient::FrameClient() : impl_(std::make_unique<Impl>()) {
    detail::initCurl();
    impl_->multi = curl_multi_init();
    if (impl_->multi == nullptr) {
        throw std::bad_alloc();
    }
}

FrameClient::~FrameClient() {
    // Transfers end first, then the readings that wait on them; the multi handle goes last, once
    // no easy handle is left in it.
    failAll("HTTP client shut down");
    for (detail::ReplyReading* reading : impl_->readings) {
        reading->finish("HTTP client shut down");
    }
    impl_->readings.clear();
    curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<Transfer> FrameClient::start(Request request) {
    std::shared_ptr<Transfer> transfer(new Transfer());
    // A request that cannot be sent gives a transfer that is already done with its error, not an
    // exception.
    if (std::string problem = detail::requestProblem(request); !problem.empty()) {
        transfer->complete(detail::transportFailure(std::move(problem)));
        return transfer;
    }
    // Copied at the start, so a later setDefaults() does not affect requests under way.
    if (!request.settings) request.settings = impl_->defaults;
    transfer->exchange_ = std::make_unique<detail::Exchange>(std::move(request));
    CURL* handle = transfer->exchange_->handle();
    // Lets moveTransfersOn() find the transfer from curl's message; its address is fixed, as it
    // lives on the heap.
    curl_easy_setopt(handle, CURLOPT_PRIVATE, transfer.get());
    // Listed before curl gets the handle: if push_back throws, nothing has to be undone in curl,
    // and if curl refuses, pop_back removes just this entry.
    impl_->inFlight.push_back(transfer.get());
    impl_->started = true;
    if (const CURLMcode code = curl_multi_add_handle(impl_->multi, handle); code != CURLM_OK) {
        impl_->inFlight.pop_back();
        transfer->complete(detail::transportFailure(curl_multi_strerror(code)));
        return transfer;
    }
    transfer->client_ = this;
    return transfer;
}

std::shared_ptr<ImageDownload> FrameClient::downloadImage(Request request) {
    // Settled here because the image limits are needed after the request has been moved away;
    // start() then uses the same settings.
    const Settings settings = request.settings.value_or(impl_->defaults);
    request.method = Method::Get;
    request.settings = settings;
    std::shared_ptr<ImageDownload> download(new ImageDownload(start(std::move(request)), settings.imageLimits));
    track(download);
    return download;
}

void FrameClient::track(const std::shared_ptr<detail::ReplyReading>& reading) {
    // A request refused by start() is already finished, so it need not wait for the next poll to
    // move on. A reading that is done at once is never listed.
    if (!reading->moveOn(impl_->worker)) {
        impl_->readings.push_back(reading.get());
        reading->client_ = this;
    }
}

const Settings& FrameClient::defaults() const { return impl_->defaults; }

void FrameClient::setDefaults(const Settings& settings) { impl_->defaults = settings; }

void FrameClient::poll() {
    // Transfers go first, so a reply that finishes in this poll can reach the worker in the same
    // poll.
    moveTransfersOn();
    std::erase_if(impl_->readings, [this](detail::ReplyReading* reading) { return reading->moveOn(impl_->worker); });
}

void FrameClient::moveTransfersOn() {
    if (impl_->inFlight.empty()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // A poll 0.4 ms after the last perform returns here, unless a request was started in between;
    // that one is sent without delay.
    if (!impl_->started && now - impl_->lastPerform < kPerformInterval) return;
    impl_->lastPerform = now;
    impl_->started = false;
    int running = 0;
    if (const CURLMcode code = curl_multi_perform(impl_->multi, &running); code != CURLM_OK) {
        // An error of the multi handle belongs to no single request, so all in flight fail with
        // it.
        failAll(curl_multi_strerror(code));
        return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The message is gone once its handle leaves the multi handle: read it first.
        const CURLcode code = message->data.result;
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        Transfer& transfer = *reinterpret_cast<Transfer*>(owner);
        // finish() reads from the easy handle and the buffers, which complete() destroys;
        // detaching comes in between, as curl must let go of the handle first.
        Result result = transfer.exchange_->finish(code);
        detach(transfer);
        transfer.complete(std::move(result));
    }
}

std::size_t FrameClient::inFlight() const { return impl_->inFlight.size(); }

void FrameClient::failAll(const char* error) {
    // Each detach() removes the entry just taken, so the loop ends; the list is not iterated
    // because it changes underneath.
    while (!impl_->inFlight.empty()) {
        Transfer& transfer = *impl_->inFlight.back();
        detach(transfer);
        transfer.complete(detail::transportFailure(error));
    }
}

void FrameClient::forget(detail::ReplyReading& reading) {
    std::erase(impl_->readings, &reading);
    reading.client_ = nullptr;
}

void FrameClient::detach(Transfer& transfer) {
    // Needs the exchange alive. The transfer is not marked done here: that is left to complete(),
    // which the destructor has no need to call.
    curl_multi_remove_handle(impl_->multi, transfer.exchange_->handle());
    std::erase(impl_->inFlight, &transfer);
    transfer.client_ = nullptr;
}

}  // namespace engine::http
