#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace engine::http {

// Limits for decoded images; a larger image is rejected from its header, before any pixel is decoded.
struct ImageLimits {
    int maxWidth = 4096;   // pixels
    int maxHeight = 4096;  // pixels
};

// Safety settings of the HTTP layer. Fixed, and so not among them: only http and https are
// spoken (also after redirects, so file: and other schemes are refused; an https address is only
// redirected to https), and TLS certificates and host names are always verified.
struct Settings {
    std::chrono::milliseconds connectTimeout{10'000};  // until connected (TLS included); 0 = curl's own 300 s
    std::chrono::milliseconds totalTimeout{30'000};    // the whole exchange, redirects included; 0 = no limit
    std::size_t maxBodyBytes = 16 * 1024 * 1024;       // a longer reply body aborts the exchange
    int maxRedirects = 5;                              // 0 = redirects are not followed but returned
    ImageLimits imageLimits;
    std::string caFile;  // path of a PEM file: trust only the authorities in it; empty = the system's
};

}  // namespace engine::http
