#pragma once
// An ad network on 127.0.0.1 for the native-ads tests (cpp-httplib, its own threads):
//   POST /auction          the reply set with answer() (after its delay); the request bodies are kept
//   GET  /img/<n>.png      a PNG of (8 + n) x 4 pixels;  /icon.png a 6 x 6 PNG;  /missing.png 404
//   GET  /pair/image.png, /pair/icon.png   the same 8 x 4 and 6 x 6 PNGs, each answered only once
//                          the other has been asked for (or the delays are released)
//   GET  /solid/<n>.png    a PNG of n x n pixels of one colour (made once per size)
//   GET  /track/<kind>     204, counted per kind ("impression", "click", "view") with its query kept
// Every image asked for is counted as kind "image" with its path kept.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nativetest {

struct Reply {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
};

class FakeNetwork {
public:
    FakeNetwork();
    ~FakeNetwork();

    std::string url(const std::string& path) const;
    std::string auctionUrl() const { return url("/auction"); }

    void answer(Reply reply);
    std::vector<std::string> requests() const;
    int hits(const std::string& kind) const;
    std::vector<std::string> queries(const std::string& kind) const;
    // Lets every delayed reply go at once (the server stops faster).
    void releaseDelays();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Native 1.2 markup with a title, two main images, an icon, a sponsor, a link, trackers and the
// AdChoices link, all pointing at `network`.
nlohmann::json nativeMarkup(const FakeNetwork& network);
// A bid response with one bid of `price` carrying `adm`.
std::string bidReply(const nlohmann::json& adm, double price = 1.5);

}  // namespace nativetest
