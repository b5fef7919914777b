#pragma once

#include "engine/http/frame_client.hpp"
#include "engine/http/image.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace engine::http {

namespace detail {
struct DecodeJob;
class DecodeWorker;

// For tests: runs `hook` on the decoding thread before each decode; an empty hook removes it.
void setDecodeHook(std::function<void()> hook);
}  // namespace detail

// A frame-driven GET of an image, made by FrameClient::downloadImage. When the GET has a reply,
// its body is decoded on the client's image-decoding thread, and a later poll() of the client
// hands the image back: only then is the download done. Main thread only.
// Dropping the last reference aborts the GET, or lets a decode in progress go to waste.
class ImageDownload final : public engine::AsyncOperation {
public:
    ~ImageDownload() override;
    ImageDownload(const ImageDownload&) = delete;
    ImageDownload& operator=(const ImageDownload&) = delete;

    bool isDone() const override { return image_.has_value(); }

    // The GET's outcome; throws std::logic_error before isDone().
    const Result& response() const;

    // The decoded image, or the GET's or the decoder's error; throws std::logic_error before isDone().
    const ImageResult& image() const;

    // Aborts the GET, or gives up a decode in progress; the download is then done with the error
    // "request cancelled" (a body that was being decoded is not kept). Does nothing once done.
    void cancel();

private:
    friend class FrameClient;
    ImageDownload(std::shared_ptr<Transfer> transfer, ImageLimits limits);

    // Moves the download on at a poll of its client: hands a finished GET to `decoder`, takes a
    // finished decode back. True once done.
    bool moveOn(detail::DecodeWorker& decoder);
    void finish(ImageResult image);

    FrameClient* client_ = nullptr;  // set until done
    std::shared_ptr<Transfer> transfer_;
    ImageLimits limits_;
    std::shared_ptr<detail::DecodeJob> decode_;  // while the decoder has it
    std::optional<ImageResult> image_;
};

}  // namespace engine::http
