#include "engine/http/reply_read.hpp"

#include "engine/http/image_download.hpp"
#include "reply_worker.hpp"

#include <stdexcept>

namespace engine::http {

namespace detail {

ReplyReading::ReplyReading(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

ReplyReading::~ReplyReading() {
    if (client_ != nullptr) {
        client_->forget(*this);
    }
    if (job_) {
        job_->wanted.store(false, std::memory_order_relaxed);
    }
}

void ReplyReading::requireDone(const char* what) const {
    if (!done_) {
        throw std::logic_error(what);
    }
}

const Result& ReplyReading::response() const {
    requireDone("reply response read before it is done");
    return transfer_->result();
}

const std::string& ReplyReading::unread() const {
    requireDone("reply reading looked at before it is done");
    return unread_;
}

void ReplyReading::cancel() {
    if (done_) {
        return;
    }
    transfer_->cancel();
    if (client_ != nullptr) {
        client_->forget(*this);
    }
    finish("request cancelled");
}

bool ReplyReading::moveOn(ReplyWorker& worker) {
    if (job_) {
        if (!job_->finished.load(std::memory_order_acquire)) {
            return false;
        }
        // The worker is done with the job: the body goes back to the response.
        transfer_->result_ = std::move(job_->reply);
        std::string failure = std::move(job_->failure);
        if (failure.empty()) take();
        finish(std::move(failure));
        return true;
    }
    if (!transfer_->isDone()) {
        return false;
    }
    job_ = worker.submit(std::move(transfer_->result_), reader());
    return false;
}

void ReplyReading::finish(std::string unread) {
    if (job_) {
        job_->wanted.store(false, std::memory_order_relaxed);
        job_.reset();
    }
    client_ = nullptr;
    unread_ = std::move(unread);
    if (!unread_.empty()) giveUp(unread_);
    done_ = true;
}

}  // namespace detail

ImageDownload::ImageDownload(std::shared_ptr<Transfer> transfer, ImageLimits limits)
    : ReplyReading(std::move(transfer)), limits_(limits) {}

const ImageResult& ImageDownload::image() const {
    requireDone("image read before its download is done");
    return image_;
}

std::function<void(const Result&)> ImageDownload::reader() {
    return [slot = slot_, limits = limits_](const Result& reply) {
        *slot = reply.ok() ? decodeImage(reply.body, limits) : ImageResult{{}, reply.error};
    };
}

void ImageDownload::take() { image_ = std::move(*slot_); }

void ImageDownload::giveUp(const std::string& reason) { image_ = ImageResult{{}, reason}; }

}  // namespace engine::http
