#include "engine/http/frame_client.hpp"

#include "polling.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

namespace engine::http::test {
namespace {

using namespace std::chrono_literals;

// A listener on 127.0.0.1 whose accept queue is full and never drained: the kernel drops every
// further connection attempt's SYN, so a client's connect gets no answer, as from a host that is
// down. The queue is filled by connections of our own that are never accepted.
class SilentListener {
public:
    SilentListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (listener_ < 0 || ::bind(listener_, generic, length) != 0 || ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            static_cast<void>(::connect(filler, generic, length));  // in progress or queued
            fillers_.push_back(filler);
        }
    }
    ~SilentListener() {
        for (int filler : fillers_) ::close(filler);
        if (listener_ >= 0) ::close(listener_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// The whole-exchange limit is off, so only the connect time-out can end the attempt: without it
// curl would wait its own 300 s and the polling below gives up long before.
TEST(HttpConnectTimeout, AnUnansweredConnectEndsAtTheConnectTimeOut) {
    const SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    Settings settings;
    settings.connectTimeout = 300ms;
    settings.totalTimeout = 0ms;
    FrameClient frames;
    const auto transfer =
        frames.start(Request{.url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/", .settings = settings});
    ASSERT_TRUE(pollUntilDone(frames, *transfer)) << "still connecting";
    EXPECT_EQ(transfer->result().outcome, Outcome::TransportFailure);
    // curl words it in several ways ("Connection timeout after 300 ms", "... Timeout was reached").
    std::string error = transfer->result().error;
    for (char& c : error) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(error.find("timeout") != std::string::npos || error.find("timed out") != std::string::npos)
        << transfer->result().error;
}

}  // namespace
}  // namespace engine::http::test
