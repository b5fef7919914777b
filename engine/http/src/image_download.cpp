/*
 * Follows one image from HTTP reply to decoded pixels. Each moveOn() checks the transfer, then
 * lends the reply body to the decode worker, and on a later call takes back body and image;
 * finish() ends every path.
 */
#include "engine/http/image_download.hpp"

#include "decode_worker.hpp"

#include <stdexcept>

namespace engine::http {

ImageDownload::ImageDownload(std::shared_ptr<Transfer> transfer, ImageLimits limits)
    : transfer_(std::move(transfer)), limits_(limits) {}

ImageDownload::~ImageDownload() {
    if (client_ != nullptr) {
        client_->forget(*this);
    }
    if (decode_) {
        decode_->wanted.store(false, std::memory_order_relaxed);
    }
}

// Waits for the whole download, not just the transfer, because the body is away with the worker
// during decoding.
const Result& ImageDownload::response() const {
    if (!isDone()) {
        throw std::logic_error("image download response read before it is done");
    }
    return transfer_->result();
}

const ImageResult& ImageDownload::image() const {
    if (!isDone()) {
        throw std::logic_error("image read before its download is done");
    }
    return *image_;
}

void ImageDownload::cancel() {
    if (isDone()) {
        return;
    }
    transfer_->cancel();
    if (client_ != nullptr) {
        client_->forget(*this);
    }
    finish(ImageResult{{}, "request cancelled"});
}

bool ImageDownload::moveOn(detail::DecodeWorker& decoder) {
    if (decode_) {
        // Until this reads true, the job's bytes and result belong to the worker and must not be
        // touched.
        if (!decode_->finished.load(std::memory_order_acquire)) {
            return false;
        }
        // The worker is done with the job: the body goes back to the response.
        transfer_->result_.body = std::move(decode_->bytes);
        finish(std::move(decode_->result));
        return true;
    }
    if (!transfer_->isDone()) {
        return false;
    }
    Result& reply = transfer_->result_;
    if (!reply.ok()) {
        finish(ImageResult{{}, reply.error});
        return true;
    }
    decode_ = decoder.submit(std::move(reply.body), limits_);
    return false;
}

// Takes the image by value because moveOn() passes the job's own result, and the job is let go
// before image_ is set. The client's list is left to the caller: poll() is erasing from it at that
// moment.
void ImageDownload::finish(ImageResult image) {
    if (decode_) {
        decode_->wanted.store(false, std::memory_order_relaxed);
        decode_.reset();
    }
    client_ = nullptr;
    image_ = std::move(image);
}

}  // namespace engine::http
