#include "engine/http/image_download.hpp"

namespace engine::http {

ImageDownload::ImageDownload(std::shared_ptr<Transfer> transfer, ImageLimits limits)
    : transfer_(std::move(transfer)), limits_(limits) {}

const ImageResult& ImageDownload::image() const {
    if (!image_) {
        const Result& reply = response();
        image_ = reply.ok() ? decodeImage(reply.body, limits_) : ImageResult{{}, reply.error};
    }
    return *image_;
}

}  // namespace engine::http
