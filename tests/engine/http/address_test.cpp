/*
 * Sends addresses with awkward bytes to a local test server and compares the request target it saw
 * with the expected one. Each of the 11 cases goes out in three ways, with the scheme in front and
 * without it, which makes 66 requests. Spaces, control bytes and bytes above ASCII must arrive as
 * percent escapes with upper-case hex digits, while existing escapes stay as written and a
 * fragment is dropped.
 */
#include "engine/http/client.hpp"
#include "engine/http/frame_client.hpp"
#include "engine/http/image_download.hpp"

#include "polling.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::http::test {
namespace {

using namespace std::string_literals;

// `written` goes straight behind the base address, so it can open with a path or a query: "?a=1 2"
// becomes "/target?a=1%202".
struct AddressCase {
    std::string label;
    std::string written;   // appended to the server's "/target"
    std::string received;  // the request target the server saw
};

// Every way a request leaves the HTTP layer: blocking, frame-driven, image download.
std::vector<std::string> targetsReceived(TestServer& server, const std::string& url) {
    // The server's last target is read after each transfer and before the next one starts, so each
    // entry belongs to its own request.
    std::vector<std::string> seen;
    const Result blocking = send(Request{.url = url});
    EXPECT_TRUE(blocking.ok()) << "blocking: " << blocking.error;
    seen.push_back(server.lastTarget());

    FrameClient frames;
    const auto transfer = frames.start(Request{.url = url});
    EXPECT_TRUE(pollUntilDone(frames, *transfer));
    EXPECT_TRUE(transfer->result().ok()) << "frame-driven: " << transfer->result().error;
    seen.push_back(server.lastTarget());

    // A download also decodes the body, so the server has to answer these targets with a real
    // image for ok() to hold.
    const auto download = frames.downloadImage(Request{.url = url});
    EXPECT_TRUE(pollUntilDone(frames, *download));
    EXPECT_TRUE(download->image().ok()) << "image download: " << download->image().error;
    seen.push_back(server.lastTarget());
    return seen;
}

TEST(Addresses, BytesTheRequestLineCannotCarryArePercentEncodedTheRestGoesAsWritten) {
    TestServer server;
    // The NUL case needs its s suffix: a plain literal would end at the first NUL and lose the
    // rest of the address.
    const std::vector<AddressCase> cases = {
        {"space in the query", "?a=1 2", "/target?a=1%202"},
        {"spaces in path and query", "/a b?c d", "/target/a%20b?c%20d"},
        {"tab and line breaks", "/x?t=\t&n=\r\n", "/target/x?t=%09&n=%0D%0A"},
        {"first and last control bytes", "/\x01?d=\x1f\x7f", "/target/%01?d=%1F%7F"},
        {"NUL inside the address", "/a\0b?q=1"s, "/target/a%00b?q=1"},
        {"escapes and stray percent signs stay", "/a%20b?x=%zz&y=%&z=%2", "/target/a%20b?x=%zz&y=%&z=%2"},
        {"UTF-8 in path and query", "/caf\xc3\xa9?q=\xc3\xa9", "/target/caf%C3%A9?q=%C3%A9"},
        {"invalid UTF-8 bytes", "?b=\x80\xff", "/target?b=%80%FF"},
        {"printable ASCII stays", "/p!$&'()*+,;=:@~-._?q=\"<>\\^`{|}[]/?",
         "/target/p!$&'()*+,;=:@~-._?q=\"<>\\^`{|}[]/?"},
        {"the fragment is not sent, a space in it refuses nothing", "?a=1#x y", "/target?a=1"},
        {"space after an encoded question mark", "/a%3Fb c", "/target/a%3Fb%20c"},
    };
    const std::string withScheme = server.url("/target");
    // curl takes a bare "host:port/path" for http.
    const std::string withoutScheme = withScheme.substr(withScheme.find("//") + 2);
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& base : {withScheme, withoutScheme}) {
            SCOPED_TRACE(base);
            for (const std::string& received : targetsReceived(server, base + c.written)) {
                EXPECT_EQ(received, c.received);
            }
        }
    }
}

}  // namespace
}  // namespace engine::http::test
