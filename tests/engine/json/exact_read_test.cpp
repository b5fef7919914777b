/*
 * Exercises reading JSON into a small record, Entry, under the exact reading, which refuses
 * missing required keys and unknown keys as well as values of the wrong type. Text is parsed into
 * a Value, then the declared fields are read through the codecs of their types, with a FieldPath
 * carrying the place that a ReadError reports. Two types bring codecs of their own, one refusing
 * some values and one accepting null. The remaining tests set the same record against the looser
 * readings, then cover raw values and the writing of maps.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace engine::json::test {

// An even number; a codec of its own refuses odd ones.
struct Even {
    int value = 0;
};

// Tells a null from an absent key.
struct NullSeen {
    bool null = false;
    int value = 0;
};

}  // namespace engine::json::test

// A specialization has to be declared in a namespace enclosing the template, which the test
// namespace does not, and before its first use. That is why both codecs stand between the two
// namespace blocks, ahead of Entry.
template <>
struct engine::json::Codec<engine::json::test::Even> {
    static constexpr bool readable = true;
    [[nodiscard]] static bool read(const Value& json, test::Even& out, const FieldPath& path) {
        // Reading as an int first gives a wrong type the int codec's message: "4" fails here as a
        // string, while 3 passes and fails the parity check.
        if (!Codec<int>::read(json, out.value, path)) {
            return false;
        }
        // By now the odd number is already in out.value. A lenient read of 3 must still end with
        // 0, as a test below expects, so a caller can't keep out after a false result.
        return out.value % 2 == 0 || detail::invalid(path, "is not even");
    }
};

template <>
struct engine::json::Codec<engine::json::test::NullSeen> {
    static constexpr bool readable = true;
    // Lets a null through to read. For types without it, a null counts as an absent key.
    static constexpr bool readsNull = true;
    [[nodiscard]] static bool read(const Value& json, test::NullSeen& out, const FieldPath& path) {
        out.null = json.is_null();
        return out.null || Codec<int>::read(json, out.value, path);
    }
};

namespace engine::json::test {
namespace {

struct Entry {
    std::string name;
    int laps = 0;
    Point start;
    std::map<std::string, int> splits;
    Even pit;
    NullSeen flag;

    static constexpr auto fields() {
        return std::tuple{requiredField("name", &Entry::name), field("laps", &Entry::laps),
                          field("start", &Entry::start),       field("splits", &Entry::splits),
                          field("pit", &Entry::pit),           field("flag", &Entry::flag)};
    }
};

Entry readExactly(const char* text) { return fromJson<Entry>(parse(text), FieldPath(Reading::Exact)); }

struct ExactCase {
    const char* text;
    const char* path;
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup and shows the JSON text as the parameter in
// its output.
void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.text; }

class JsonReadExact : public testing::TestWithParam<ExactCase> {};

TEST_P(JsonReadExact, RefusesWhatAStrictReadWouldAndMoreNamingTheField) {
    const ExactCase& c = GetParam();
    try {
        readExactly(c.text);
        // FAIL returns from the test body, so a read that wrongly succeeds ends the case here.
        FAIL() << "no ReadError for " << c.text;
    } catch (const ReadError& error) {
        EXPECT_EQ(error.path(), c.path);
        EXPECT_EQ(error.problem(), c.problem);
    }
}

// A null for the required name counts as missing. An unknown key is reported with the keys of the
// record it sits in, in declaration order, so start.z lists x and y rather than Entry's fields.
// Map entries are named by their key, as in splits.s2.
INSTANTIATE_TEST_SUITE_P(
    Fields, JsonReadExact,
    testing::Values(ExactCase{R"({"laps":1})", "name", "is missing"},
                    ExactCase{R"({"name":null})", "name", "is missing"},
                    ExactCase{R"({"name":"a","lap":1})", "lap",
                              "is not a known key (known: name, laps, start, splits, pit, flag)"},
                    ExactCase{R"({"name":"a","start":{"x":1,"z":2}})", "start.z", "is not a known key (known: x, y)"},
                    ExactCase{R"({"name":"a","splits":[]})", "splits", "expected object, got array"},
                    ExactCase{R"({"name":"a","splits":{"s1":1,"s2":"2"}})", "splits.s2",
                              "expected a 32-bit signed integer, got string"},
                    ExactCase{R"({"name":"a","pit":3})", "pit", "is not even"},
                    ExactCase{R"({"name":"a","pit":"4"})", "pit", "expected a 32-bit signed integer, got string"}));

TEST(JsonRead, ExactReadTakesWhatFits) {
    const Entry entry = readExactly(R"({"name":"a","laps":3,"splits":{"s2":20,"s1":10},"pit":4,"flag":7})");
    EXPECT_EQ(entry.name, "a");
    EXPECT_EQ(entry.laps, 3);
    EXPECT_EQ(entry.splits, (std::map<std::string, int>{{"s1", 10}, {"s2", 20}}));
    EXPECT_EQ(entry.pit.value, 4);
    EXPECT_FALSE(entry.flag.null);
    EXPECT_EQ(entry.flag.value, 7);
}

// Only an exact read checks keys; the others pass over unknown ones and don't need required ones.
TEST(JsonRead, RequiredAndUnknownKeysMatterToAnExactReadOnly) {
    // An exact read would have three reasons to refuse this: name is missing, lap is unknown, and
    // so is z inside start.
    const char* text = R"({"lap":1,"start":{"z":2},"splits":{"s1":1}})";
    EXPECT_EQ(fromText<Entry>(text).splits.at("s1"), 1);
    EXPECT_EQ(fromOutsideText<Entry>(text).splits.at("s1"), 1);
}

TEST(JsonRead, ACodecThatReadsNullSeesIt) {
    EXPECT_TRUE(readExactly(R"({"name":"a","flag":null})").flag.null);
    // With the key absent, the flag keeps its default, so a null and a missing key stay
    // distinguishable.
    EXPECT_FALSE(readExactly(R"({"name":"a"})").flag.null);
}

TEST(JsonRead, ARefusedValueReadsFreshWhenLenient) {
    // A refused map entry keeps its key with a fresh value, s1 becoming 0, and the fields after a
    // misfit are still read.
    const Entry entry = fromOutsideText<Entry>(R"({"pit":3,"splits":{"s1":"x","s2":2},"laps":5})");
    EXPECT_EQ(entry.pit.value, 0);
    EXPECT_EQ(entry.splits, (std::map<std::string, int>{{"s1", 0}, {"s2", 2}}));
    EXPECT_EQ(entry.laps, 5);
}

TEST(JsonRead, AReadAtAPlaceNamesFieldsFromThere) {
    const FieldPath root(Reading::Exact);
    // The prefix comes from this path alone; the JSON itself has no race key.
    const FieldPath section(root, "race");
    try {
        fromJson<Entry>(parse(R"({"name":"a","start":{"x":"1"}})"), section);
        FAIL() << "no ReadError";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.path(), "race.start.x");
        EXPECT_STREQ(error.what(), R"(JSON field "race.start.x": expected a 32-bit signed integer, got string)");
    }
    try {
        fromJson<Entry>(parse("[]"), section);
        FAIL() << "no ReadError";
    } catch (const ReadError& error) {
        // When the whole value is the misfit, the error names the place it was read at, with
        // nothing appended.
        EXPECT_EQ(error.path(), "race");
    }
}

struct Holder {
    // The default differs from null, so the last check can tell a field left untouched from one
    // overwritten with null.
    RawValue given{Value("kept")};

    static constexpr auto fields() { return std::tuple{field("given", &Holder::given)}; }
};

TEST(JsonRead, ARawValueIsTakenAsGivenAndNullAsAbsent) {
    for (const char* text : {R"({"given":{"a":[1,"b"]}})", R"({"given":"x"})", R"({"given":2.5})"}) {
        SCOPED_TRACE(text);
        const Holder holder = fromOutsideText<Holder>(text);
        EXPECT_EQ(holder.given.value, parse(text).at("given"));
        EXPECT_EQ(toText(holder), text);
    }
    EXPECT_EQ(fromText<Holder>(R"({"given":null})").given.value, "kept");
}

TEST(JsonWrite, AMapIsAnObjectInKeyOrder) {
    // Listed with b first, so the expected a, b order can only come from the map's sorting.
    const std::map<std::string, int> splits{{"b", 2}, {"a", 1}};
    EXPECT_EQ(toText(Codec<std::map<std::string, int>>::write(splits)), R"({"a":1,"b":2})");
}

}  // namespace
}  // namespace engine::json::test
