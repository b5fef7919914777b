/*
 * Exercises reading the Track record from JSON text, and the parser beneath it. Text that isn't
 * acceptable JSON raises ParseError before a record is looked at; after that, fromText raises a
 * ReadError naming the first misfit's place, while fromOutsideText converts what it can and leaves
 * other misfits empty. Both still insist that the top level is an object. Tables of cases drive
 * the two readings, and the last tests cover the parser's depth limit, number overflow and
 * repeated keys.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace engine::json::test {
namespace {

// The fields extra, created and updated are not set here, because they are written but not read
// back; a later test pins that down.
TEST(JsonRead, RoundTripKeepsEveryReadableField) {
    Track track;
    track.name = "Monza \u00e9t\u00e9";
    track.nickname = "temple";
    track.open = true;
    track.laps = -7;
    // The largest 64-bit value shows that integers don't pass through a double, which would round
    // it up to 2^63.
    track.length = std::numeric_limits<std::int64_t>::max();
    track.grip = 0.25F;
    // Has no exact binary form, so the equality below holds only if the written digits are enough
    // to restore the same double.
    track.record = 81.046;
    track.start = {-1, 1};
    track.checkpoints = {{1, 2}, {3, 4}};
    track.tags = {"a", "", "c"};
    track.sectors = {std::numeric_limits<int>::min(), 0};

    const Track read = fromText<Track>(toText(track));
    EXPECT_EQ(read.name, track.name);
    EXPECT_EQ(read.nickname, track.nickname);
    EXPECT_EQ(read.open, track.open);
    EXPECT_EQ(read.laps, track.laps);
    EXPECT_EQ(read.length, track.length);
    EXPECT_EQ(read.grip, track.grip);
    EXPECT_EQ(read.record, track.record);
    EXPECT_EQ(read.start, track.start);
    EXPECT_EQ(read.checkpoints, track.checkpoints);
    EXPECT_EQ(read.tags, track.tags);
    EXPECT_EQ(read.sectors, track.sectors);
}

TEST(JsonRead, UnknownKeysPassedOverMissingKeysStayEmpty) {
    const Track track =
        fromText<Track>(R"({"bogus":{"deep":[1,2]},"laps":5,"start":{"y":9,"z":"unknown"},"tags":["a"],"more":null})");
    EXPECT_EQ(track.laps, 5);
    // The nested record follows the same rules: its unknown z is passed over and its missing x
    // stays 0.
    EXPECT_EQ(track.start, (Point{0, 9}));
    EXPECT_EQ(track.tags, std::vector<std::string>{"a"});
    EXPECT_EQ(track.name, "");
    EXPECT_FALSE(track.nickname.has_value());
    EXPECT_FALSE(track.open);
    EXPECT_TRUE(track.checkpoints.empty());
    EXPECT_TRUE(track.sectors.empty());
}

TEST(JsonRead, AnyValueAndDateTimeAreNeverRead) {
    // The first text holds plausible values and the others hold wrong types. Neither kind is
    // stored and neither raises an error, so these fields are skipped rather than checked.
    for (const char* text :
         {R"({"extra":{"x":1},"created":"2020-01-01T00:00:00Z","updated":"2020-01-01T00:00:00Z"})",
          R"({"extra":5,"created":12,"updated":[true]})", R"({"extra":"text","created":{"odd":1},"updated":null})"}) {
        SCOPED_TRACE(text);
        const Track track = fromText<Track>(text);
        EXPECT_TRUE(track.extra.is_null());
        EXPECT_EQ(track.created, std::chrono::system_clock::time_point{});
        EXPECT_FALSE(track.updated.has_value());
    }
}

TEST(JsonRead, NullReadsLikeAMissingKey) {
    const Track track = fromText<Track>(
        R"({"name":null,"nickname":null,"laps":null,"start":null,"tags":["a",null],"checkpoints":null})");
    EXPECT_EQ(track.name, "");
    EXPECT_FALSE(track.nickname.has_value());
    EXPECT_EQ(track.laps, 0);
    EXPECT_EQ(track.start, Point{});
    // A null element becomes an empty string instead of being dropped, so later elements keep
    // their index.
    EXPECT_EQ(track.tags, (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(track.checkpoints.empty());
}

TEST(JsonRead, PresentEmptyTextIsNotAbsent) {
    // Only a null or a missing key leaves the optional empty; an empty string is a value.
    EXPECT_EQ(fromText<Track>(R"({"nickname":""})").nickname, std::optional<std::string>(""));
}

struct WrongTypeCase {
    const char* text;
    const char* path;
    const char* message;
};

void PrintTo(const WrongTypeCase& c, std::ostream* out) { *out << c.text; }

class JsonReadWrongType : public testing::TestWithParam<WrongTypeCase> {};

TEST_P(JsonReadWrongType, RaisesReadErrorNamingTheField) {
    const WrongTypeCase& c = GetParam();
    try {
        fromText<Track>(c.text);
        FAIL() << "no ReadError for " << c.text;
    } catch (const ReadError& error) {
        EXPECT_EQ(error.path(), c.path);
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(error.what(), c.message);
    }
}

// Type and range misfits have different messages. 320.0 is refused for being written as a float,
// though its value is whole, while 3000000000 is an integer above 2147483647 and so out of range.
// 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one,
// and 1e39 is past the largest float, about 3.4e38. Array elements are named by their index from
// zero. With an empty path the message starts with "JSON record" instead of a field name.
INSTANTIATE_TEST_SUITE_P(
    Fields, JsonReadWrongType,
    testing::Values(
        WrongTypeCase{R"({"laps":"3"})", "laps", R"(JSON field "laps": expected a 32-bit signed integer, got string)"},
        WrongTypeCase{R"({"laps":3.5})", "laps",
                      R"(JSON field "laps": expected a 32-bit signed integer, got number 3.5)"},
        WrongTypeCase{R"({"laps":320.0})", "laps",
                      R"(JSON field "laps": expected a 32-bit signed integer, got number 320.0)"},
        WrongTypeCase{R"({"laps":3000000000})", "laps",
                      R"(JSON field "laps": 3000000000 is out of range for a 32-bit signed integer)"},
        WrongTypeCase{R"({"length":18446744073709551615})", "length",
                      R"(JSON field "length": 18446744073709551615 is out of range for a 64-bit signed integer)"},
        WrongTypeCase{R"({"name":5})", "name", R"(JSON field "name": expected string, got number 5)"},
        WrongTypeCase{R"({"nickname":false})", "nickname", R"(JSON field "nickname": expected string, got boolean)"},
        WrongTypeCase{R"({"open":1})", "open", R"(JSON field "open": expected boolean, got number 1)"},
        WrongTypeCase{R"({"grip":"fast"})", "grip", R"(JSON field "grip": expected number, got string)"},
        WrongTypeCase{R"({"grip":1e39})", "grip", R"(JSON field "grip": 1e+39 is out of range for a 32-bit float)"},
        WrongTypeCase{R"({"start":[]})", "start", R"(JSON field "start": expected object, got array)"},
        WrongTypeCase{R"({"tags":"a"})", "tags", R"(JSON field "tags": expected array, got string)"},
        WrongTypeCase{R"({"tags":["a",2]})", "tags[1]", R"(JSON field "tags[1]": expected string, got number 2)"},
        WrongTypeCase{R"({"checkpoints":[{"x":1},{"x":"a"}]})", "checkpoints[1].x",
                      R"(JSON field "checkpoints[1].x": expected a 32-bit signed integer, got string)"},
        WrongTypeCase{R"(null)", "", "JSON record: expected object, got null"},
        WrongTypeCase{R"([{"name":"x"}])", "", "JSON record: expected object, got array"}));

// --- Replies of outside services ---------------------------------------------------------------

struct OutsideCase {
    const char* text;
    Track expected;
};

void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.text; }

class JsonReadOutside : public testing::TestWithParam<OutsideCase> {};

// The record as a whole: every field, through its written text.
TEST_P(JsonReadOutside, ReadsWhatFitsAndLeavesMisfitsEmpty) {
    // Both sides pass through the same writer, which keeps an absent nickname (null) apart from an
    // empty one ("").
    EXPECT_EQ(toText(fromOutsideText<Track>(GetParam().text)), toText(GetParam().expected));
}

// Numbers and booleans are taken as text, but text is never taken as a number or boolean. The text
// comes from the parsed value, not its spelling, so 1e3 reads as "1000.0". A whole float fits an
// integer field if it is in range: 5e9 fits the 64-bit length, but 3e9 is too large for the 32-bit
// laps and 1e19 too large even for length, whose limit is about 9.2e18. A misfit leaves its own
// field empty and the others are still read.
INSTANTIATE_TEST_SUITE_P(
    Fields, JsonReadOutside,
    testing::Values(OutsideCase{R"({"name":1.5})", with([](Track& track) { track.name = "1.5"; })},
                    OutsideCase{R"({"name":-7})", with([](Track& track) { track.name = "-7"; })},
                    OutsideCase{R"({"name":18446744073709551615})",
                                with([](Track& track) { track.name = "18446744073709551615"; })},
                    OutsideCase{R"({"name":1e3})", with([](Track& track) { track.name = "1000.0"; })},
                    OutsideCase{R"({"name":true})", with([](Track& track) { track.name = "true"; })},
                    OutsideCase{R"({"name":{"a":1},"laps":2})", with([](Track& track) { track.laps = 2; })},
                    OutsideCase{R"({"nickname":false})", with([](Track& track) { track.nickname = "false"; })},
                    OutsideCase{R"({"nickname":["x"]})", Track{}}, OutsideCase{R"({"nickname":null})", Track{}},
                    OutsideCase{R"({"laps":320.0})", with([](Track& track) { track.laps = 320; })},
                    OutsideCase{R"({"laps":-2.0})", with([](Track& track) { track.laps = -2; })},
                    OutsideCase{R"({"laps":320.5})", Track{}}, OutsideCase{R"({"laps":3e9})", Track{}},
                    OutsideCase{R"({"laps":3000000000})", Track{}}, OutsideCase{R"({"laps":"3"})", Track{}},
                    OutsideCase{R"({"laps":true})", Track{}},
                    OutsideCase{R"({"length":5e9})", with([](Track& track) { track.length = 5'000'000'000; })},
                    OutsideCase{R"({"length":1e19})", Track{}},
                    OutsideCase{R"({"length":18446744073709551615})", Track{}}, OutsideCase{R"({"open":1})", Track{}},
                    OutsideCase{R"({"open":"true"})", Track{}}, OutsideCase{R"({"grip":"fast"})", Track{}},
                    OutsideCase{R"({"grip":1e39})", Track{}}, OutsideCase{R"({"record":[81]})", Track{}},
                    OutsideCase{R"({"start":[],"laps":4})", with([](Track& track) { track.laps = 4; })},
                    OutsideCase{R"({"start":{"x":"1","y":4.0}})", with([](Track& track) {
                                    // The misfit x costs only itself; the Point is kept with y
                                    // read from 4.0.
                                    track.start = {0, 4};
                                })},
                    OutsideCase{R"({"tags":"a"})", Track{}},
                    OutsideCase{R"({"tags":["a",2,{},null,false]})", with([](Track& track) {
                                    // Five elements in, five out: 2 and false turn into text,
                                    // while the object and the null become empty strings in their
                                    // places.
                                    track.tags = {"a", "2", "", "", "false"};
                                })},
                    OutsideCase{R"({"checkpoints":[{"x":1,"y":"2"},5,{"x":3.0}]})", with([](Track& track) {
                                    // The 5 is no object, so a default Point takes its place and
                                    // the third checkpoint stays third.
                                    track.checkpoints = {{1, 0}, {0, 0}, {3, 0}};
                                })},
                    OutsideCase{R"({"sectors":[1,2.5,"3",4.0]})", with([](Track& track) {
                                    // 2.5 is not rounded and "3" is not converted; both leave a 0
                                    // so that 4 keeps its position.
                                    track.sectors = {1, 0, 0, 4};
                                })},
                    OutsideCase{R"({"extra":5,"created":12,"updated":[true],"name":"kept"})",
                                with([](Track& track) { track.name = "kept"; })}));

TEST(JsonRead, AnOutsideReplyMustStillBeAJsonObject) {
    for (const char* text : {"[]", R"([{"name":"x"}])", "null", "1.5", R"("text")"}) {
        SCOPED_TRACE(text);
        try {
            fromOutsideText<Track>(text);
            FAIL() << "no ReadError";
        } catch (const ReadError& error) {
            EXPECT_EQ(error.path(), "");
        }
    }
    // These fail while parsing, so leniency doesn't help. The last is well-formed, but 1e400 has
    // no finite double.
    for (const char* text : {"", "<html>", R"({"name":"x")", R"({"name":1e400})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fromOutsideText<Track>(text), ParseError);
    }
    // Correctly closed, but 300 levels exceed the limit of 256, which holds for outside replies
    // too.
    EXPECT_THROW(fromOutsideText<Track>(std::string(300, '[') + std::string(300, ']')), ParseError);
}

TEST(JsonRead, OneOutsideValueReadsAsItsFieldWould) {
    EXPECT_EQ(fromOutsideValue<std::string>(Value(1.5)), "1.5");
    // The same kind of misfit gives an empty string for a plain string and nullopt for an optional
    // one, as the next line shows.
    EXPECT_EQ(fromOutsideValue<std::string>(Value::array()), "");
    EXPECT_EQ(fromOutsideValue<std::optional<std::string>>(Value::object()), std::nullopt);
    EXPECT_EQ(fromOutsideValue<std::optional<std::string>>(Value(false)), "false");
    EXPECT_EQ(fromOutsideValue<std::optional<std::int64_t>>(Value(6.0)), 6);
    // A fraction makes the value a misfit; it is not cut down to 6.
    EXPECT_EQ(fromOutsideValue<std::optional<std::int64_t>>(Value(6.5)), std::nullopt);
    EXPECT_EQ(fromOutsideValue<std::optional<std::int64_t>>(Value()), std::nullopt);
}

TEST(JsonWholeNumber, TakesWholeValuesOfTheSigned64BitRange) {
    struct Case {
        double value;
        std::optional<std::int64_t> whole;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The range is lopsided in doubles. -2^63 is exactly the smallest 64-bit integer and is
    // accepted, while 2^63 is one past the largest and is refused; the largest itself has no exact
    // double, so an upper check must exclude 2^63. Converting NaN, an infinity or an out-of-range
    // double to an integer is undefined behaviour in C++, so these have to be ruled out before any
    // cast. Negative zero counts as 0, but -0.5 doesn't.
    for (const Case& c : {Case{0.0, 0}, Case{-0.0, 0}, Case{320.0, 320}, Case{-2.0, -2}, Case{320.5, std::nullopt},
                          Case{-0.5, std::nullopt}, Case{0x1p62, std::int64_t{1} << 62},
                          Case{-0x1p63, std::numeric_limits<std::int64_t>::min()}, Case{0x1p63, std::nullopt},
                          Case{1e19, std::nullopt}, Case{-1e19, std::nullopt}, Case{infinity, std::nullopt},
                          Case{-infinity, std::nullopt}, Case{nan, std::nullopt}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(wholeNumber(c.value), c.whole);
    }
}

TEST(JsonRead, BadTextRaisesParseError) {
    // Besides broken syntax, this covers a byte that is not valid UTF-8 inside a string, and
    // further text after a complete object.
    for (const char* text : {"", "{", R"({"name":})", "nul", "{\"name\":\"\xff\"}", R"({"a":1} trailing)"}) {
        SCOPED_TRACE(text);
        try {
            fromText<Track>(text);
            FAIL() << "no ParseError";
        } catch (const ParseError& error) {
            // The first 17 characters are the fixed prefix, its final space included; the details
            // after it are left open.
            EXPECT_EQ(std::string_view(error.what()).substr(0, 17), "JSON parse error ");
        }
    }
}

// The innermost array is empty, so depth 2 gives [[]] and the depth equals the number of levels.
std::string nestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// Depth 2 gives {"a":{"a":1}}; the number at the centre adds no level.
std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"a":)";
    text += "1";
    return text + std::string(static_cast<std::size_t>(depth), '}');
}

TEST(JsonParse, NestingDeeperThanTheLimitIsRefused) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Deep enough that a parser recursing once per level would risk exhausting the stack, so the
    // limit has to act while the text is being read.
    const std::string deep = nestedArrays(100000);  // 200 KB
    // The record case puts an array of exactly kMaxDepth levels inside an object, which makes one
    // level too many. The unclosed case is also a syntax error, yet must report the depth, so the
    // limit is noticed before the end of the text.
    for (const Case& c : {Case{"100000 arrays", deep}, Case{"100000 objects", nestedObjects(100000)},
                          Case{"one past the limit", nestedArrays(kMaxDepth + 1)},
                          Case{"inside a record", R"({"tags":)" + nestedArrays(kMaxDepth) + "}"},
                          Case{"unclosed", std::string(100000, '{')}}) {
        SCOPED_TRACE(c.name);
        try {
            parse(c.text);
            FAIL() << "no ParseError";
        } catch (const ParseError& error) {
            // The limit is spelled out here while the cases use kMaxDepth, so a change to it has
            // to reach this text as well.
            EXPECT_STREQ(error.what(), "JSON nested deeper than 256 levels");
        }
        EXPECT_THROW(fromText<Track>(c.text), ParseError);
    }
}

TEST(JsonParse, NestingAtTheLimitAndBracketsInTextAreAccepted) {
    EXPECT_TRUE(parse(nestedArrays(kMaxDepth)).is_array());
    EXPECT_TRUE(parse(nestedObjects(kMaxDepth)).is_object());
    // Brackets inside strings, escaped quotes included, are text, not nesting.
    const std::string brackets = std::string(1000, '[') + "\\\"" + std::string(1000, '{');
    // The second string starts with an escaped quote followed by a bracket. Taking that quote for
    // the end of the string would make the bracket count as nesting.
    const Value text = parse("[\"" + brackets + "\",\"\\\"[\"]");
    // Stops the test here on a wrong size, as the lines below index both elements.
    ASSERT_EQ(text.size(), 2u);
    // The escaped quote is two characters in the JSON but one once read: 1000 + 1 + 1000.
    EXPECT_EQ(text[0].get<std::string>().size(), 2001u);
    EXPECT_EQ(text[1], "\"[");
    EXPECT_EQ(fromText<Track>(R"({"tags":["[[[{{{\"]]]"]})").tags, std::vector<std::string>{"[[[{{{\"]]]"});
}

TEST(JsonParse, NumberOutOfTheDoubleRangeIsAParseError) {
    for (const char* text : {"1e400", "[-1e400]", R"({"record":1e400})"}) {
        SCOPED_TRACE(text);
        try {
            parse(text);
            FAIL() << "no ParseError";
        } catch (const ParseError& error) {
            // The fixed prefix is 21 characters long and differs from that of a syntax error,
            // though both are ParseErrors.
            EXPECT_EQ(std::string_view(error.what()).substr(0, 21), "JSON number overflow ");
        }
    }
    EXPECT_THROW(fromText<Track>(R"({"record":1e400})"), ParseError);
}

// Small objects and large ones (whose keys are indexed) alike: members in the order they first came,
// a repeated key keeping its first place and taking its last value, as the JSON library builds them.
TEST(JsonParse, MembersKeepTheirFirstPlaceAndTheirLastValueInObjectsOfAnySize) {
    for (int members : {3, 15, 16, 17, 40, 5000}) {
        SCOPED_TRACE(members);
        std::string text = "{";
        // First values are arrays and repeated ones are not, so it shows which of the two was
        // kept.
        for (int i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
        // Every third key again, the last one an object with a repeated key of its own.
        for (int i = 0; i < members; i += 3) text += "\"k" + std::to_string(i) + "\":" + std::to_string(-i) + ",";
        // Closes the text after the trailing comma. The index 1 is not a multiple of three, so k1
        // is repeated here for the first time. With three members the result is
        // {"k0":0,"k1":{"in":2},"k2":[2]}.
        text += "\"k1\":{\"in\":1,\"in\":2}}";
        const Value parsed = parse(text);
        // Comparing the dumped text checks the order of the members as well as their values.
        EXPECT_EQ(parsed.dump(), Value::parse(text).dump());
        EXPECT_EQ(parsed.size(), static_cast<std::size_t>(members));
    }
}

}  // namespace
}  // namespace engine::json::test
