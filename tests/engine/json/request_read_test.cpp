/*
 * Exercises the reading used for requests, which stands between the other two: a whole float is
 * taken as an integer, but other misfits raise a ReadError with the field's place. One table holds
 * both outcomes, a case carrying either the expected record or the expected error. The second half
 * covers objects held as vectors of key and value pairs, which keep the order of their members
 * when read and written, something a std::map would lose.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace engine::json::test {
namespace {

// --- Requests our servers answer ---------------------------------------------------------------

struct CheckedCase {
    const char* text;
    std::optional<Track> read;  // nothing: a ReadError
    // Used only by cases without a record; the others keep the empty defaults.
    const char* path = "";
    const char* message = "";
};

void PrintTo(const CheckedCase& c, std::ostream* out) { *out << c.text; }

class JsonReadRequest : public testing::TestWithParam<CheckedCase> {};

TEST_P(JsonReadRequest, TakesWholeFloatsAsIntegersAndRefusesEveryOtherMisfit) {
    const CheckedCase& c = GetParam();
    try {
        const Track track = fromRequestJson<Track>(parse(c.text));
        // Has to come before the comparison, which dereferences the optional.
        ASSERT_TRUE(c.read) << "read without a ReadError";
        EXPECT_EQ(toText(track), toText(*c.read));
    } catch (const ReadError& error) {
        // If a record was expected, the test ends here and shows the unexpected error's message.
        ASSERT_FALSE(c.read) << error.what();
        EXPECT_EQ(error.path(), c.path);
        EXPECT_STREQ(error.what(), c.message);
    }
}

// Whole floats count by value, so -2e0 is -2 and 7.28e2 is 728. 3e9 is whole too, so it is refused
// for its range and not its type, unlike 320.5.
INSTANTIATE_TEST_SUITE_P(
    Fields, JsonReadRequest,
    testing::Values(
        CheckedCase{R"({"laps":320.0})", with([](Track& track) { track.laps = 320; })},
        CheckedCase{R"({"laps":-2e0})", with([](Track& track) { track.laps = -2; })},
        CheckedCase{R"({"length":5e9})", with([](Track& track) { track.length = 5'000'000'000; })},
        CheckedCase{R"({"sectors":[1,4.0],"start":{"x":7.28e2}})", with([](Track& track) {
                        track.sectors = {1, 4};
                        track.start = {728, 0};
                    })},
        // Keys the record does not declare are passed over, as in every reading but the exact one.
        CheckedCase{R"({"bogus":[1],"laps":2})", with([](Track& track) { track.laps = 2; })},
        CheckedCase{R"({"laps":320.5})", std::nullopt, "laps",
                    R"(JSON field "laps": expected a 32-bit signed integer, got number 320.5)"},
        CheckedCase{R"({"laps":3e9})", std::nullopt, "laps",
                    R"(JSON field "laps": 3000000000.0 is out of range for a 32-bit signed integer)"},
        CheckedCase{R"({"laps":"3"})", std::nullopt, "laps",
                    R"(JSON field "laps": expected a 32-bit signed integer, got string)"},
        // Unlike an outside reply's, a number is not read as text.
        CheckedCase{R"({"name":1.5})", std::nullopt, "name", R"(JSON field "name": expected string, got number 1.5)"},
        CheckedCase{R"({"open":1})", std::nullopt, "open", R"(JSON field "open": expected boolean, got number 1)"},
        CheckedCase{R"({"checkpoints":[{"x":1},{"y":2.5}]})", std::nullopt, "checkpoints[1].y",
                    R"(JSON field "checkpoints[1].y": expected a 32-bit signed integer, got number 2.5)"},
        CheckedCase{R"([])", std::nullopt, "", "JSON record: expected object, got array"}));

// --- Objects as their members in order ---------------------------------------------------------

struct Roster {
    std::vector<std::pair<std::string, int>> seats;
    // Two levels of emptiness: no params at all, which is left out when written, and params
    // present with no members.
    std::optional<std::vector<std::pair<std::string, RawValue>>> params;

    static constexpr auto fields() {
        return std::tuple{field("seats", &Roster::seats), omittableField("params", &Roster::params)};
    }
};

std::vector<std::string> keysOf(const std::vector<std::pair<std::string, RawValue>>& members) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : members) {
        keys.push_back(key);
    }
    return keys;
}

TEST(JsonMembers, KeepTheirOrderReadAndWritten) {
    // Neither object has its keys in alphabetical order, so sorting anywhere on the way would
    // show.
    const char* text = R"({"seats":{"zeta":3,"alpha":1,"mid":2},"params":{"b":{"x":[1]},"a":null,"c":"text"}})";
    const Roster roster = fromText<Roster>(text);
    EXPECT_EQ(roster.seats, (std::vector<std::pair<std::string, int>>{{"zeta", 3}, {"alpha", 1}, {"mid", 2}}));
    ASSERT_TRUE(roster.params);
    EXPECT_EQ(keysOf(*roster.params), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ((*roster.params)[0].second.value, parse(R"({"x":[1]})"));
    // A null member keeps its key and its place instead of being dropped.
    EXPECT_TRUE((*roster.params)[1].second.value.is_null());
    EXPECT_EQ(toText(roster), R"({"seats":{"zeta":3,"alpha":1,"mid":2},"params":{"b":{"x":[1]},"a":null,"c":"text"}})");
    // Empty seats are still written as {}, because that field is not omittable; params has no
    // value and disappears.
    EXPECT_EQ(toText(Roster{}), R"({"seats":{}})");
}

TEST(JsonMembers, AMisfitIsRefusedNamingItsKeyOrLeftEmptyInAnOutsideReply) {
    // Returns the message, or a fixed text if nothing was thrown, so that an unexpected success
    // shows up as a plain mismatch.
    const auto errorOf = [](const char* text) {
        try {
            static_cast<void>(fromText<Roster>(text));
        } catch (const ReadError& error) {
            return std::string(error.what());
        }
        return std::string("no ReadError");
    };
    EXPECT_EQ(errorOf(R"({"seats":{"a":1,"b":"two"}})"),
              R"(JSON field "seats.b": expected a 32-bit signed integer, got string)");
    EXPECT_EQ(errorOf(R"({"seats":["a"]})"), R"(JSON field "seats": expected object, got array)");

    // The misfit keeps its key with a 0, and 3.0 is taken as 3. Only when the value is no object
    // at all, as below, is the whole list empty.
    EXPECT_EQ(fromOutsideText<Roster>(R"({"seats":{"a":1,"b":"two","c":3.0}})").seats,
              (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 0}, {"c", 3}}));
    EXPECT_TRUE(fromOutsideText<Roster>(R"({"seats":["a"]})").seats.empty());
}

}  // namespace
}  // namespace engine::json::test
