/*
 * Tests image decoding on bytes in memory, then the same decoding behind HTTP downloads. The first
 * group starts from encoded pattern images and edits single header fields at known offsets, so
 * that each refusal can be tied to one cause by its error text. The download tests drive a
 * FrameClient by polling until a handle is done, and only then read its image. The last group
 * holds a decode at a gate, which lets a test poll, drop, cancel or destroy the client while the
 * decode is under way, and then release it.
 */
#include "engine/http/image.hpp"
#include "engine/http/image_download.hpp"

#include "polling.hpp"
#include "read_gate.hpp"
#include "test_images.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace engine::http::test {
namespace {

// A text shorter than the prefix is simply unequal, since substr cuts the count to what is there.
bool startsWith(const std::string& text, std::string_view prefix) {
    return std::string_view(text).substr(0, prefix.size()) == prefix;
}

TEST(ImageDecode, PngGivesItsPixels) {
    // Width and height differ so that swapping them would show. PNG loses nothing, so the pixels
    // can be compared byte for byte.
    const Image original = patternImage(5, 3);
    const ImageResult decoded = decodeImage(encodePng(original));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.image.width, 5);
    EXPECT_EQ(decoded.image.height, 3);
    EXPECT_EQ(decoded.image.rgba, original.rgba);
}

TEST(ImageDecode, OpaqueFormatsGetFullAlpha) {
    const Image original = patternImage(8, 8);
    // The pixels themselves are not compared here, as JPEG does not keep them exactly; only size
    // and alpha are.
    for (const std::string& bytes : {encodePng(original, 3), encodeJpeg(original), onePixelGif()}) {
        const ImageResult decoded = decodeImage(bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        ASSERT_EQ(decoded.image.rgba.size(), static_cast<std::size_t>(decoded.image.width * decoded.image.height * 4));
        // Four bytes make a pixel, with alpha last, so the alphas sit at 3, 7, 11 and so on.
        for (std::size_t alpha = 3; alpha < decoded.image.rgba.size(); alpha += 4) {
            EXPECT_EQ(decoded.image.rgba[alpha], 255);
        }
    }
    EXPECT_EQ(decodeImage(onePixelGif()).image.width, 1);
    EXPECT_EQ(decodeImage(encodeJpeg(original)).image.height, 8);
}

TEST(ImageDecode, OtherBytesAreRejected) {
    // The first 8 bytes of a PNG are just its signature; with nothing behind it, that is not
    // enough to count as a PNG.
    const std::string png = encodePng(patternImage(4, 4));
    for (const std::string& bytes :
         {std::string(), std::string("hello"), encodeBmp(patternImage(4, 4)), png.substr(0, 8)}) {
        const ImageResult decoded = decodeImage(bytes);
        EXPECT_FALSE(decoded.ok());
        EXPECT_TRUE(startsWith(decoded.error, "not a PNG, JPEG or GIF image")) << decoded.error;
        EXPECT_TRUE(decoded.image.rgba.empty());
    }
    // The cut takes the 12 bytes of the closing IEND chunk and 8 more before it. The start is
    // intact, so the data is still recognised as PNG and the failure is worded as a decoding one.
    const ImageResult truncated = decodeImage(png.substr(0, png.size() - 20));
    EXPECT_FALSE(truncated.ok());
    EXPECT_TRUE(startsWith(truncated.error, "image could not be decoded")) << truncated.error;
}

TEST(ImageDecode, ImagesOverTheLimitAreRejected) {
    const std::string wide = encodePng(patternImage(64, 16));
    // Each side has its own limit: one pixel too many in either is enough for a refusal, and an
    // image exactly at both limits passes.
    EXPECT_EQ(decodeImage(wide, {.maxWidth = 63, .maxHeight = 100}).error,
              "image of 64x16 pixels is over the limit of 63x100");
    EXPECT_EQ(decodeImage(wide, {.maxWidth = 100, .maxHeight = 15}).error,
              "image of 64x16 pixels is over the limit of 100x15");
    EXPECT_TRUE(decodeImage(wide, {.maxWidth = 64, .maxHeight = 16}).ok());

    std::string noRows = onePixelGif();
    // A GIF has 6 bytes of signature and 2 of width before the height, whose low byte comes first.
    // Clearing byte 8 turns a height of 1 into 0.
    noRows[8] = '\0';  // the screen's height
    EXPECT_EQ(decodeImage(noRows).error, "image of 1x0 pixels is empty");
}

// An image that claims to be huge is rejected from its header alone; its pixel data is missing.
TEST(ImageDecode, TheLimitIsCheckedBeforeDecoding) {
    std::string png = encodePng(patternImage(1, 1));
    // 0x1388 is 19 * 256 + 136 = 5000.
    const std::string huge = {'\x00', '\x00', '\x13', '\x88'};  // 5000, big-endian
    // The header's data starts at 16, after 8 bytes of signature, 4 of chunk length and 4 of chunk
    // type. The chunk's checksum is left as it was, and the limit must still be the error
    // reported.
    png.replace(16, 4, huge);                                   // IHDR width
    png.replace(20, 4, huge);                                   // IHDR height
    EXPECT_EQ(decodeImage(png).error, "image of 5000x5000 pixels is over the limit of 4096x4096");
}

// The decoder would make room for a chunk's declared length before finding its data missing.
TEST(ImageDecode, PngChunksTheDecoderWouldMishandleAreRefusedBeforeDecoding) {
    const std::string png = encodePng(patternImage(3, 2));
    // The search finds the chunk's type; its length field stands 4 bytes earlier, and that is
    // where the chunk begins.
    const std::size_t idat = png.find("IDAT") - 4;
    std::string claimsTwoGigabytes = png;
    claimsTwoGigabytes.replace(idat, 4, "\x7f\xff\x00\x00");
    EXPECT_EQ(decodeImage(claimsTwoGigabytes).error,
              "image could not be decoded (PNG chunk runs past the end of the data)");
    // Keeps the chunk's 8 bytes of length and type and all but one byte of its data: a length of
    // 20 leaves 8 + 19 bytes. The length is read from its lowest byte alone, which holds only
    // while the data is below 256 bytes, so the pattern must stay tiny.
    std::string oneByteShort = png.substr(0, idat + 8 + (static_cast<unsigned char>(png[idat + 3]) - 1));
    EXPECT_EQ(decodeImage(oneByteShort).error, "image could not be decoded (PNG chunk runs past the end of the data)");
    // The last 4 bytes are the checksum of the IEND chunk. Its absence alone is tolerated, so the
    // bounds check must not count it as part of what has to be there.
    const ImageResult withoutLastChecksum = decodeImage(png.substr(0, png.size() - 4));
    EXPECT_TRUE(withoutLastChecksum.ok()) << withoutLastChecksum.error;

    // An empty data chunk before the first data would be copied from a buffer not yet made.
    const std::string emptyData("\0\0\0\0IDAT\0\0\0\0", 12);
    // The insertion works on a copy, so `png` and the offsets found in it stay valid for the next
    // case.
    EXPECT_EQ(decodeImage(std::string(png).insert(idat, emptyData)).error,
              "image could not be decoded (empty PNG data chunk before the first data)");
    // The same empty chunk is accepted once data has come before it: its place decides, not its
    // being empty.
    const std::size_t iend = png.find("IEND") - 4;
    const ImageResult emptyAfterData = decodeImage(std::string(png).insert(iend, emptyData));
    EXPECT_TRUE(emptyAfterData.ok()) << emptyAfterData.error;
}

// A JPEG table definition: the marker, its length, then per table its class and number, the counts
// of codes of each length 1 to 16 (here all in the last two) and one value per code.
std::string huffmanTables(const std::vector<std::pair<int, int>>& lastTwoCounts) {
    std::string tables;
    for (std::size_t table = 0; table < lastTwoCounts.size(); ++table) {
        const auto [fifteen, sixteen] = lastTwoCounts[table];
        // The high half of this byte is the class, 0 for DC, and the low half the number, so the
        // entries of the list become DC tables 0, 1 and so on.
        tables += static_cast<char>(table);
        tables += std::string(14, '\0');
        tables += static_cast<char>(fifteen);
        tables += static_cast<char>(sixteen);
        tables += std::string(static_cast<std::size_t>(fifteen + sixteen), '\0');
    }
    // The length counts its own two bytes but not the marker. For {{2, 255}} it is 1 + 16 + 257 +
    // 2 = 276, written as 0x01 0x14.
    const std::size_t length = tables.size() + 2;
    return std::string{'\xff', '\xc4', static_cast<char>(length >> 8), static_cast<char>(length & 0xff)} + tables;
}

// The decoder would write past a Huffman table of more than 256 codes: such a JPEG is refused
// before it decodes anything, wherever the table stands; PNG data holding the same bytes is not.
TEST(ImageDecode, JpegHuffmanTablesOfMoreThan256CodesAreRefused) {
    const std::string jpeg = encodeJpeg(patternImage(8, 8));
    // The first two bytes are the start-of-image marker, so the added segment comes before the
    // image's own tables. Those are read later and replace it, which is why the accepted case
    // below still decodes as a normal picture.
    const auto withTables = [&](const std::string& tables) { return jpeg.substr(0, 2) + tables + jpeg.substr(2); };
    const std::string refusal = "image could not be decoded (JPEG Huffman table of more than 256 codes)";
    // 2 + 255 = 257 codes is the smallest count that is refused; 1 + 255 = 256 below is the
    // largest that passes.
    EXPECT_EQ(decodeImage(withTables(huffmanTables({{2, 255}}))).error, refusal);
    // The first table is harmless, so a check that looked only at the start of the segment would
    // miss the second.
    EXPECT_EQ(decodeImage(withTables(huffmanTables({{1, 1}, {2, 255}}))).error, refusal) << "the second table";
    // JPEG allows extra 0xff bytes in front of a marker, so the search for segments has to step
    // over them.
    EXPECT_EQ(decodeImage(withTables("\xff" + huffmanTables({{2, 255}}))).error, refusal) << "after a fill byte";
    const ImageResult at256 = decodeImage(withTables(huffmanTables({{1, 255}})));
    EXPECT_TRUE(at256.ok()) << at256.error;

    std::string png = encodePng(patternImage(2, 2));
    const std::string text = "\xff\xc4\x00\x40\x00" + std::string(16, '\xff');
    // A PNG chunk is length, type, data and checksum. The last four bytes only fill the checksum's
    // place and are not computed from the data.
    const std::string chunk = std::string{'\0', '\0', '\0', static_cast<char>(text.size())} + "tEXt" + text + "CRC!";
    // 33 is the 8 byte signature plus the IHDR chunk: 4 for length, 4 for type, 13 for data and 4
    // for checksum.
    png.insert(33, chunk);  // after the IHDR chunk
    const ImageResult decoded = decodeImage(png);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
}

// The decoder never clears its Huffman tables: a scan naming one that no table definition gave
// would decode with whatever memory held. Such a JPEG is refused; its scan naming DC and AC
// tables that are defined decodes.
TEST(ImageDecode, JpegScansWithAnUndefinedHuffmanTableAreRefused) {
    const std::string jpeg = encodeJpeg(patternImage(8, 8));
    const std::size_t scan = jpeg.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    const std::size_t firstTables = scan + 6;  // marker, length, component count, first selector
    struct Case {
        const char* name;
        char tables;  // DC table << 4 | AC table of the scan's first component
        bool refused;
    };
    // 0x20 names DC table 2 and AC table 0, 0x02 the other way round, so each refused case has
    // just one half pointing at table 2. The unedited byte is the control that shows the rest of
    // the scan header is in order.
    for (const Case& c : {Case{"as written", jpeg[firstTables], false}, Case{"undefined DC table", '\x20', true},
                          Case{"undefined AC table", '\x02', true}}) {
        std::string edited = jpeg;
        edited[firstTables] = c.tables;
        const ImageResult decoded = decodeImage(edited);
        if (c.refused) {
            EXPECT_EQ(decoded.error, "image could not be decoded (JPEG scan with an undefined Huffman table)")
                << c.name;
        } else {
            EXPECT_TRUE(decoded.ok()) << c.name << ": " << decoded.error;
        }
    }
}

class ImageDownloads : public testing::Test {
protected:
    // Waits for the download by polling and gives the result back by value, because the handle
    // ends with this call.
    ImageResult download(Request request) {
        const auto download = client.downloadImage(std::move(request));
        EXPECT_TRUE(pollUntilDone(client, *download));
        return download->image();
    }

    // Declared before the client so that it is destroyed after it: the client ends while its
    // server still exists.
    TestServer server;
    FrameClient client;
};

TEST_F(ImageDownloads, DownloadedPngIsDecoded) {
    const ImageResult result = download(Request{.url = server.url("/image.png")});
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.width, 3);
    EXPECT_EQ(result.image.height, 2);
    EXPECT_EQ(result.image.rgba, patternImage(3, 2).rgba);
}

TEST_F(ImageDownloads, FailuresCarryTheirReason) {
    Settings small;
    small.imageLimits = {.maxWidth = 32, .maxHeight = 32};
    EXPECT_EQ(download(Request{.url = server.url("/missing")}).error, "HTTP/1.1 404 Not Found");
    // The limit travels with the request's own settings here; the client's defaults are covered by
    // the next test.
    EXPECT_EQ(download(Request{.url = server.url("/wide.png"), .settings = small}).error,
              "image of 64x16 pixels is over the limit of 32x32");
    EXPECT_TRUE(startsWith(download(Request{.url = server.url("/hello")}).error, "not a PNG, JPEG or GIF image"));
    // Nothing listens on that port. Only the presence of an error is checked, not its wording.
    EXPECT_NE(download(Request{.url = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/a.png"}).error, "");
}

TEST_F(ImageDownloads, ImageLimitsComeFromTheClientsDefaults) {
    Settings small;
    small.imageLimits = {.maxWidth = 10, .maxHeight = 10};
    client.setDefaults(small);
    // The request carries no settings, so the limit of 10x10 can only have come from the defaults
    // set just before.
    const auto limited = client.downloadImage(Request{.url = server.url("/wide.png")});
    ASSERT_TRUE(pollUntilDone(client, *limited));
    EXPECT_EQ(limited->image().error, "image of 64x16 pixels is over the limit of 10x10");
}

TEST_F(ImageDownloads, ManyDownloadsAtOnceAllDecode) {
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::shared_ptr<ImageDownload>> downloads;
    for (int i = 0; i < 12; ++i) {
        // Widths run 1, 8, 15 up to 78 and never repeat, so a result handed to the wrong download
        // shows in its size. Heights cycle through 1, 14, 27, 40 and 53.
        sizes.emplace_back(1 + i * 7, 1 + i % 5 * 13);
        downloads.push_back(
            client.downloadImage(Request{.url = server.url("/pattern-" + std::to_string(sizes.back().first) + "x" +
                                                           std::to_string(sizes.back().second) + ".png")}));
    }
    // Polls until the whole batch is done, so the downloads may finish in whatever order they
    // like.
    ASSERT_TRUE(pollUntil(client, [&] {
        return std::all_of(downloads.begin(), downloads.end(), [](const auto& d) { return d->isDone(); });
    }));
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const ImageResult& result = downloads[i]->image();
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.image.width, sizes[i].first);
        EXPECT_EQ(result.image.height, sizes[i].second);
        EXPECT_EQ(result.image.rgba, patternImage(sizes[i].first, sizes[i].second).rgba) << i;
        EXPECT_TRUE(downloads[i]->response().ok());
        EXPECT_FALSE(downloads[i]->response().body.empty()) << "the body comes back from the decoder";
    }
}

TEST_F(ImageDownloads, ImageIsUnavailableUntilDone) {
    const auto download = client.downloadImage(Request{.url = server.url("/image.png")});
    // No poll has run since the start, so the download cannot be done yet. Asking for the image
    // then throws; cancelling ends the download and makes its result readable.
    EXPECT_FALSE(download->isDone());
    EXPECT_THROW(download->image(), std::logic_error);
    download->cancel();
    EXPECT_EQ(download->image().error, "request cancelled");
}

class ImageDecodeThread : public testing::Test {
protected:
    TestServer server;
    ReadGate gate;
    // Held by pointer so that a test can destroy the client early while the server and the gate
    // live on. As the last member it is also the first to go otherwise.
    std::unique_ptr<FrameClient> client = std::make_unique<FrameClient>();
};

TEST_F(ImageDecodeThread, DecodingRunsOffThePollingThreadAndPollDoesNotWaitForIt) {
    const auto download = client->downloadImage(Request{.url = server.url("/image.png")});
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding(); }));
    EXPECT_NE(gate.readingThread(), std::this_thread::get_id());
    // The decode is held during these polls and released only below, so a poll that waited for it
    // would hang the test here.
    for (int frame = 0; frame < 10; ++frame) {
        client->poll();
    }
    EXPECT_FALSE(download->isDone());
    EXPECT_THROW(download->image(), std::logic_error);

    gate.release();
    ASSERT_TRUE(pollUntilDone(*client, *download));
    ASSERT_TRUE(download->image().ok()) << download->image().error;
    EXPECT_EQ(download->image().image.rgba, patternImage(3, 2).rgba);
}

TEST_F(ImageDecodeThread, DroppingADownloadDuringItsDecodeIsSafe) {
    auto dropped = client->downloadImage(Request{.url = server.url("/pattern-300x200.png")});
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding(); }));
    // Gives up the test's handle while its decode is still held; the decode then has to finish
    // with nobody left to read the result.
    dropped.reset();
    gate.release();
    // A second download must come through, which shows that the client still decodes after the
    // dropped one.
    const auto next = client->downloadImage(Request{.url = server.url("/image.png")});
    ASSERT_TRUE(pollUntilDone(*client, *next));
    EXPECT_TRUE(next->image().ok()) << next->image().error;
}

TEST_F(ImageDecodeThread, CancellingDuringTheDecodeEndsTheDownloadAtOnce) {
    const auto download = client->downloadImage(Request{.url = server.url("/pattern-300x200.png")});
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding(); }));
    download->cancel();
    // No poll stands between cancel and this check, and the decode is still held: the handle
    // itself must report the end.
    EXPECT_TRUE(download->isDone());
    EXPECT_EQ(download->image().error, "request cancelled");
    gate.release();
    // Polling a second download to its end gives the released decode a chance to deliver its late
    // result, which must not replace the cancellation.
    const auto next = client->downloadImage(Request{.url = server.url("/image.png")});
    ASSERT_TRUE(pollUntilDone(*client, *next));
    EXPECT_EQ(download->image().error, "request cancelled");
}

TEST_F(ImageDecodeThread, DestroyingTheClientDuringADecodeIsSafe) {
    const auto decoding = client->downloadImage(Request{.url = server.url("/pattern-1000x1000.png")});
    const auto queued = client->downloadImage(Request{.url = server.url("/image.png")});
    // With nothing in flight both transfers are over, so both downloads are in the decoding stage:
    // one at the gate, the other not finished either.
    ASSERT_TRUE(pollUntil(*client, [&] { return gate.isHolding() && client->inFlight() == 0; }));
    // Must come before the reset: a destructor that waits for the running decode would otherwise
    // never return.
    gate.release();
    client.reset();
    for (const auto& download : {decoding, queued}) {
        ASSERT_TRUE(download->isDone());
        EXPECT_EQ(download->image().error, "HTTP client shut down");
        // The handles outlive the client, so cancelling a finished download must not reach for it.
        download->cancel();
    }
}

}  // namespace
}  // namespace engine::http::test
