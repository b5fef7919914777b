/*
 * Pins down the exact text that records are written as: keys in the order fields() declares them,
 * no spaces, null for empty optionals and UTC times with milliseconds. Most tests build a record,
 * write it with toText and compare the whole string, so a change to Track's fields or their order
 * shows up here. Smaller records cover inherited members and fields that are left out when empty.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

namespace engine::json::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// nickname and updated stay unset, so the expected text shows them as null.
Track fullTrack() {
    Track track;
    track.name = "N\u00fcrburgring";
    track.open = true;
    track.laps = 3;
    track.length = 5'000'000'000;
    // Must be written as 0.1. Widened to a double first, it would come out as 0.10000000149011612.
    track.grip = 0.1F;
    track.record = 7.5;
    track.start = {1, 2};
    track.checkpoints = {{3, 4}, {5, 6}};
    track.tags = {"fast", "night"};
    track.sectors = {1, 2, 3};
    track.extra = Value::parse(R"({"seen":[1,"two"]})");
    track.created = sys_days{2024y / May / 1} + 12h + 30min + 5s + 250ms;
    return track;
}

TEST(JsonWrite, KeysInDeclarationOrderCompact) {
    EXPECT_EQ(toText(fullTrack()),
              "{\"name\":\"N\u00fcrburgring\",\"nickname\":null,\"open\":true,\"laps\":3,\"length\":5000000000,"
              "\"grip\":0.1,\"record\":7.5,\"start\":{\"x\":1,\"y\":2},\"checkpoints\":[{\"x\":3,\"y\":4},"
              "{\"x\":5,\"y\":6}],\"tags\":[\"fast\",\"night\"],\"sectors\":[1,2,3],\"extra\":{\"seen\":[1,\"two\"]},"
              "\"created\":\"2024-05-01T12:30:05.250Z\",\"updated\":null}");
}

// A default time point is the Unix epoch, hence the 1970 date; unlike the optional updated,
// created has no empty state.
TEST(JsonWrite, EmptyRecordWritesEveryField) {
    EXPECT_EQ(toText(Track{}),
              "{\"name\":\"\",\"nickname\":null,\"open\":false,\"laps\":0,\"length\":0,\"grip\":0.0,\"record\":0.0,"
              "\"start\":{\"x\":0,\"y\":0},\"checkpoints\":[],\"tags\":[],\"sectors\":[],\"extra\":null,"
              "\"created\":\"1970-01-01T00:00:00.000Z\",\"updated\":null}");
}

TEST(JsonWrite, PresentOptionalsAreWrittenAsValues) {
    Track track;
    track.nickname = "";
    // The extra 999 microseconds are cut off, not rounded; rounding up would move the time into
    // the year 2000.
    track.updated = sys_days{1999y / December / 31} + 23h + 59min + 59s + 999ms + 999us;
    const Value json = toJson(track);
    EXPECT_EQ(json["nickname"], "");
    EXPECT_EQ(json["updated"], "1999-12-31T23:59:59.999Z");
}

TEST(JsonWrite, InvalidUtf8IsReplacedNotThrown) {
    Track track;
    track.name = "bad\xff";
    // The stray byte turns into U+FFFD, whose UTF-8 form is EF BF BD. Reading is stricter: the
    // same byte in a text is a ParseError.
    EXPECT_NE(toText(track).find("\"name\":\"bad\xef\xbf\xbd\""), std::string::npos);
}

struct Lap {
    int number = 0;
    static constexpr auto fields() { return std::tuple{field("number", &Lap::number)}; }
};

struct TimedLap : Lap {
    double seconds = 0.0;
    // Hides Lap's fields(), so the inherited number has to be listed again. &TimedLap::number has
    // the type int Lap::*, so field must accept a pointer to a base class member.
    static constexpr auto fields() {
        return std::tuple{field("number", &TimedLap::number), field("seconds", &TimedLap::seconds)};
    }
};

TEST(JsonWrite, InheritedMembersCanBeDeclared) {
    TimedLap lap;
    lap.number = 2;
    lap.seconds = 61.25;
    EXPECT_EQ(toText(lap), R"({"number":2,"seconds":61.25})");
    EXPECT_EQ(fromText<TimedLap>(R"({"number":4})").number, 4);
}

// The members a protocol leaves out when they have no value, beside one written as null.
struct Offer {
    std::optional<std::string> label;
    std::optional<int> width;
    std::optional<Point> at;
    std::optional<std::string> note;
    static constexpr auto fields() {
        return std::tuple{omittableField("label", &Offer::label), omittableField("width", &Offer::width),
                          omittableField("at", &Offer::at), field("note", &Offer::note)};
    }
};

TEST(JsonWrite, AnEmptyOmittableFieldIsLeftOutAndAPresentOneWritten) {
    struct Case {
        Offer offer;
        const char* text;
    };
    // Being present decides, not being non-empty: "", 0 and a default Point are all written. The
    // note, not omittable, appears as null when it has no value.
    const Case cases[] = {
        {{}, R"({"note":null})"},
        {{"", 0, Point{}, ""}, R"({"label":"","width":0,"at":{"x":0,"y":0},"note":""})"},
        {{std::nullopt, 320, std::nullopt, std::nullopt}, R"({"width":320,"note":null})"},
        {{"wide", std::nullopt, Point{1, 2}, std::nullopt}, R"({"label":"wide","at":{"x":1,"y":2},"note":null})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toText(c.offer), c.text);
        // A left-out key and a null both read back as an empty optional, so writing again gives
        // the same text.
        EXPECT_EQ(toText(fromText<Offer>(c.text)), c.text) << "read back";
    }
}

}  // namespace
}  // namespace engine::json::test
