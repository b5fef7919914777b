#pragma once

#include "engine/http/frame_client.hpp"
#include "engine/http/image.hpp"

#include <memory>
#include <optional>

namespace engine::http {

// A frame-driven GET of an image, made by FrameClient::downloadImage. Main thread only.
// Dropping the last reference while in flight aborts the GET.
class ImageDownload final : public engine::AsyncOperation {
public:
    ImageDownload(std::shared_ptr<Transfer> transfer, ImageLimits limits);

    bool isDone() const override { return transfer_->isDone(); }

    // The GET's outcome; throws std::logic_error before isDone().
    const Result& response() const { return transfer_->result(); }

    // The decoded image, or the GET's or the decoder's error. Decoded at the first call, on the
    // calling thread; throws std::logic_error before isDone().
    const ImageResult& image() const;

    void cancel() { transfer_->cancel(); }

private:
    std::shared_ptr<Transfer> transfer_;
    ImageLimits limits_;
    mutable std::optional<ImageResult> image_;
};

}  // namespace engine::http
