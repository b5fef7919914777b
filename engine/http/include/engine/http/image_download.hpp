#pragma once

#include "engine/http/image.hpp"
#include "engine/http/reply_read.hpp"

#include <memory>

namespace engine::http {

// A frame-driven GET of an image, made by FrameClient::downloadImage. When the GET has a reply,
// its body is decoded on the client's worker thread, and a later poll() of the client hands the
// image back: only then is the download done. Main thread only.
// Dropping the last reference aborts the GET, or lets a decode in progress go to waste.
class ImageDownload final : public detail::ReplyReading {
public:
    // The decoded image, or the GET's or the decoder's error ("request cancelled" after cancel());
    // throws std::logic_error before isDone().
    const ImageResult& image() const;

private:
    friend class FrameClient;
    ImageDownload(std::shared_ptr<Transfer> transfer, ImageLimits limits);

    std::function<void(const Result&)> reader() override;
    void take() override;
    void giveUp(const std::string& reason) override;

    ImageLimits limits_;
    std::shared_ptr<ImageResult> slot_ = std::make_shared<ImageResult>();  // the worker's
    ImageResult image_;                                                    // the main thread's
};

}  // namespace engine::http
