/*
 * Checks the engine's basic services one by one: random numbers, the log and its subscribers,
 * input axes and keys, and the trace of state changes. The later tests cover text from outside:
 * decoding bytes to UTF-8, recognising web addresses, cutting by characters and making text fit
 * for the log. Most of them run a table of named cases through a single function, so a new edge
 * case is a new row. The services are made afresh inside the tests, so nothing carries over from
 * one to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.hpp"

namespace {

// Two generators with the same seed have to give the same sequence, compared exactly. Floats may
// reach the upper bound, whole numbers stay below it.
TEST(RandomTest, RangesAndSeeding) {
    engine::Random a(42), b(42);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        float f = a.range(1.0f, 2.0f);
        EXPECT_EQ(f, b.range(1.0f, 2.0f));
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
        int n = a.range(0, 3);
        // The result is dropped on purpose: b has to make the same draws as a, or the float
        // comparison in the next round would be out of step.
        b.range(0, 3);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
        sawLow = sawLow || n == 0;
    }
    EXPECT_TRUE(sawLow);
    // A range with equal ends gives that end, for whole numbers too, although their upper bound is
    // otherwise excluded.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(3.0f, 3.0f), 3.0f);
}

TEST(LogTest, EverySubscriberHearsEveryMessageUntilUnsubscribed) {
    engine::Log log;
    std::vector<std::string> first, second;
    auto a = log.subscribe([&](const std::string& m, const std::string& st, engine::LogType t) {
        first.push_back(m + "|" + st + "|" + std::to_string(static_cast<int>(t)));
    });
    {
        // The subscription lasts as long as b, so the end of this block unsubscribes it and the
        // second message reaches the first subscriber alone.
        auto b = log.subscribe([&](const std::string& m, const std::string&, engine::LogType) { second.push_back(m); });
        log.write(engine::LogType::Warning, "w", "trace");
    }
    log.write(engine::LogType::Log, "l");
    // The number at the end is the LogType's value, so these lines also pin Warning to 2 and Log
    // to 3. The second message was written without a trace, which leaves its middle part empty.
    EXPECT_EQ(first, (std::vector<std::string>{"w|trace|2", "l||3"}));
    EXPECT_EQ(second, std::vector<std::string>{"w"});
}

TEST(LogTest, ShorthandsWriteToTheLogTheyAreGiven) {
    engine::Engine e;
    // A second engine with a listener of its own shows that the shorthands use the log they are
    // given and not one shared by the process.
    engine::Engine other;
    std::vector<engine::LogType> types;
    auto sub =
        e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) { types.push_back(t); });
    int heardByOther = 0;
    auto otherSub =
        other.log().subscribe([&](const std::string&, const std::string&, engine::LogType) { ++heardByOther; });
    engine::logMessage(e.log(), "a");
    engine::logWarning(e.log(), "b");
    engine::logError(e.log(), "c");
    engine::logException(e.log(), "d");
    engine::logTo(&e.log(), engine::LogType::Warning, "e");
    // A null log is allowed. The list below has five types for six calls, so this message must not
    // reach the engine's log.
    engine::logTo(nullptr, engine::LogType::Warning, "no log: goes to standard error");
    EXPECT_EQ(types,
              (std::vector<engine::LogType>{engine::LogType::Log, engine::LogType::Warning, engine::LogType::Error,
                                            engine::LogType::Exception, engine::LogType::Warning}));
    EXPECT_EQ(heardByOther, 0);
}

TEST(InputTest, AxesFromSeveralSourcesAndKeyEdges) {
    engine::Input in;
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
    in.setAxis(engine::InputSource::Keyboard, "Vertical", 1);
    in.setAxis(engine::InputSource::Touch, "Vertical", -0.5f);
    // The value furthest from zero wins and keeps its sign; the sources are not added, which would
    // give 0.5 here. Once the keyboard is back at 0, the touch value -0.5 shows through.
    EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    in.setAxis(engine::InputSource::Keyboard, "Vertical", 0);
    EXPECT_EQ(in.getAxis("Vertical"), -0.5f);
    in.setAxis(engine::InputSource::Script, "Horizontal", 3);
    // The script's 3 is limited to 1.
    EXPECT_EQ(in.getAxis("Horizontal"), 1.0f);

    in.setKey("backslash", true);
    EXPECT_TRUE(in.getKeyDown("backslash"));
    EXPECT_TRUE(in.getKey("backslash"));
    // endFrame ends the down edge but not the held state, so getKeyDown is true in the frame of
    // the press and getKey until the release.
    in.endFrame();
    EXPECT_FALSE(in.getKeyDown("backslash"));
    EXPECT_TRUE(in.getKey("backslash"));
    in.setKey("backslash", false);
    EXPECT_TRUE(in.getKeyUp("backslash"));
}

// A ramped keyboard axis, a frame of 0.1 s at a time at 3 per second up and 5 back: the keyboard's
// value after each frame, with the keys' value set before it.
TEST(InputTest, AKeyboardAxisRampsUpAndDownAndSnapsThroughZero) {
    struct Case {
        const char* name;
        std::vector<float> keys;   // the keys' value before each frame
        std::vector<float> after;  // the axis after that frame
    };
    // At 0.1 s a frame the axis rises by 0.3 and falls by 0.5. Letting go at 0.6 gives 0.1 and
    // then 0, not -0.4. Reversing at 0.6 starts again from zero and gives -0.3; merely falling
    // back would give 0.1.
    const Case cases[] = {
        {"rises to full lock and holds it exactly", {1, 1, 1, 1, 1}, {0.3f, 0.6f, 0.9f, 1, 1}},
        {"falls back to rest exactly once let go", {1, 1, 0, 0, 0}, {0.3f, 0.6f, 0.1f, 0, 0}},
        {"snaps through zero when reversed", {1, 1, -1, -1}, {0.3f, 0.6f, -0.3f, -0.6f}},
        {"a short tap", {-1, 0, 0}, {-0.3f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Input in;
        in.setKeyboardRamp("Horizontal", 3, 5);
        for (size_t f = 0; f < c.keys.size(); ++f) {
            in.setAxis(engine::InputSource::Keyboard, "Horizontal", c.keys[f]);
            in.advance(0.1f);
            EXPECT_NEAR(in.getAxis("Horizontal"), c.after[f], 1e-5f) << "frame " << f;
            // Steps of 0.3 pick up rounding errors, so values on the way are compared with a
            // tolerance. The two ends have to be exact, or an axis let go would keep a tiny
            // remainder.
            if (c.after[f] == 0 || std::fabs(c.after[f]) == 1) {
                EXPECT_EQ(in.getAxis("Horizontal"), c.after[f]) << "exact at rest and at full lock";
            }
        }
    }
    // The other sources, and an axis without a ramp, are exact at once.
    engine::Input in;
    in.setKeyboardRamp("Horizontal", 3, 3);
    in.setAxis(engine::InputSource::Script, "Horizontal", 1);
    EXPECT_EQ(in.getAxis("Horizontal"), 1.0f);
    // The script goes back to 0 first; otherwise its 1 and the touch's -1 would be equally far
    // from zero and the result would hang on how a tie is settled.
    in.setAxis(engine::InputSource::Script, "Horizontal", 0);
    in.setAxis(engine::InputSource::Touch, "Horizontal", -1);
    EXPECT_EQ(in.getAxis("Horizontal"), -1.0f);
    in.setAxis(engine::InputSource::Keyboard, "Vertical", 1);
    EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    // Advancing the ramp must not pull the touch value towards rest.
    in.advance(0.1f);
    EXPECT_EQ(in.getAxis("Horizontal"), -1.0f);
}

TEST(TraceTest, ActiveChangesAndTimeScaleAreTraced) {
    engine::Engine e;
    std::vector<std::string> lines;
    e.setTraceSink([&](std::string_view l) { lines.emplace_back(l); });
    auto& root = e.createObject("Canvas");
    auto& label = e.createObject("Label", &root);
    e.step(0.5f);
    label.setActive(false);
    label.setActive(false);
    e.setTimeScale(0);
    // A line holds the time, the frame, the kind of change, the object's path and the new value.
    // The step of 0.5 counts as 0.333 in the time. The second setActive(false) changes nothing and
    // leaves no line, and neither does creating the objects.
    EXPECT_EQ(lines, (std::vector<std::string>{"0.333 1 active Canvas/Label off", "0.333 1 timescale - 0"}));
}

}  // namespace

#include "engine/core/text_encoding.hpp"

namespace {

TEST(TextEncoding, BodiesDecodeToUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Some literals are split because a hex escape takes in as many hex digits as follow: \xFF
    // directly before b would be read as one longer escape. The UTF-16 bodies may hold zero bytes,
    // so they are given with their length. The pair D83D DE00 joins into the single character
    // U+1F600. A sequence cut short gives one replacement character, while the overlong C0 AF
    // gives one for either byte.
    const Case cases[] = {
        {"Plain", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"Empty", "", ""},
        {"Utf8Bom", "\xEF\xBB\xBFok", "ok"},
        {"Utf16LeBom",
         std::string("\xFF\xFE"
                     "h\0\xE9\0",
                     6),
         "h\xC3\xA9"},
        {"Utf16BeBomWithPair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
        {"InvalidByte",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"TruncatedSequence", "a\xE2\x82", "a\xEF\xBF\xBD"},
        {"Overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::decodeText(c.bytes), c.text) << c.name;
}

}  // namespace

#include "engine/core/text.hpp"

namespace {

TEST(Text, ControlCharactersLeaveLogTextAndOtherCharactersStay) {
    // Just the escape character goes; the rest of a colour sequence is ordinary text and stays as
    // [31m.
    EXPECT_EQ(engine::withoutControlCharacters("a\nb\tc\x7f"
                                               "d\x1b[31m"),
              "abcd[31m");
    EXPECT_EQ(engine::withoutControlCharacters("x\xc2\x85y\xc2\x9f!"), "xy!") << "C1 controls as UTF-8";
    // C2 A0, the no-break space, comes right after the C1 controls, which end at C2 9F, so it
    // marks the upper edge of what is removed.
    EXPECT_EQ(engine::withoutControlCharacters("caf\xc3\xa9 \xc2\xa0ok"), "caf\xc3\xa9 \xc2\xa0ok");
    // A lead byte with nothing after it is kept as it is; fitForLog, further down, replaces such a
    // byte.
    EXPECT_EQ(engine::withoutControlCharacters("end\xc2"), "end\xc2");
}

TEST(Text, WebUrlsAreHttpAndHttpsOnly) {
    for (const char* url : {"http://a", "https://a/b", "HTTPS://A", "Http://x"})
        EXPECT_TRUE(engine::isWebUrl(url)) << url;
    // The scheme must be followed by both slashes, so "http:/a" and a bare "https" fail as well as
    // other schemes.
    for (const char* url :
         {"", "http:/a", "ftp://a", "file:///etc/passwd", "javascript:alert(1)", "/relative", "https"})
        EXPECT_FALSE(engine::isWebUrl(url)) << url;
}

// A cut falls between characters: two characters of the mixed case are 1 + 3 = 4 bytes. A count
// past the end gives the whole text.
TEST(Text, FirstCharactersCountCharactersNotBytes) {
    struct Case {
        std::string_view text;
        std::size_t count;
        std::string_view kept;
    };
    // "é" is two bytes, "東" three, "🏁" four.
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 4, "abc"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
        {"a\xE6\x9D\xB1"
         "b",
         2, "a\xE6\x9D\xB1"},
        {"\xF0\x9F\x8F\x81x", 1, "\xF0\x9F\x8F\x81"},
        {"abc", 0, ""},
        {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::firstCharacters(c.text, c.count), c.kept) << c.text << " " << c.count;
}

TEST(Text, ReplaceAllReplacesEveryTokenOnce) {
    EXPECT_EQ(engine::replaceAll("p=${X}&q=${X}", "${X}", "1.5"), "p=1.5&q=1.5");
    EXPECT_EQ(engine::replaceAll("aa", "a", "aa"), "aaaa") << "what was put in is not searched again";
    // An empty token would match at every position, so the text comes back unchanged.
    EXPECT_EQ(engine::replaceAll("abc", "", "x"), "abc");
}

}  // namespace

namespace {

// The word joiner that follows every '<' of outside text in the log, and the replacement character.
const std::string kJoined = "<\xE2\x81\xA0";
const std::string kReplaced = "\xEF\xBF\xBD";

// The number is the size of the text as it was passed in, before cleaning. It can therefore be
// below the cap when replacements or word joiners made the text longer.
std::string cutNote(std::size_t bytes) { return "... (cut from " + std::to_string(bytes) + " bytes)"; }

TEST(Text, OutsideTextForTheLogIsCleanedAndNeutralised) {
    struct Case {
        const char* name;
        std::string text;
        std::string fit;
    };
    // A '<' gets its joiner whatever follows it, even a control character that is dropped, while
    // '>' stays as it is. An invalid stretch does not always give one replacement: the overlong C0
    // AF gives two, the three-byte surrogate one.
    const Case cases[] = {
        {"Plain", "Lakeside Tyres - 20% off", "Lakeside Tyres - 20% off"},
        {"NonAsciiStays", "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac \xf0\x9f\x9a\x97",
         "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac \xf0\x9f\x9a\x97"},
        {"Controls", "a\nb\tc\x7f\x1b[0m\xc2\x85\xc2\x9f!", "abc[0m!"},
        {"Tags", "<b>Bold</b> <color=red>x</color>",
         kJoined + "b>Bold" + kJoined + "/b> " + kJoined + "color=red>x" + kJoined + "/color>"},
        {"NestedAndUnclosed", "<size=40><color=#FF0000><b>big",
         kJoined + "size=40>" + kJoined + "color=#FF0000>" + kJoined + "b>big"},
        {"TagJoinedByAControl", "<\x01/size>", kJoined + "/size>"},
        {"AlreadyNeutral", kJoined + "b>", kJoined + "b>"},
        {"LoneAngles", "a < b > c <", "a " + kJoined + " b > c " + kJoined},
        {"InvalidByte",
         "a\xff"
         "b",
         "a" + kReplaced + "b"},
        {"TruncatedSequenceAtTheEnd", "end\xc3", "end" + kReplaced},
        {"TruncatedSequenceInside",
         "a\xe2\x82"
         "b",
         "a" + kReplaced + "b"},
        {"Overlong", "\xc0\xaf", kReplaced + kReplaced},
        {"Surrogate", "\xed\xa0\x80", kReplaced},
        {"PastTheLastCodePoint", "\xf4\x90\x80\x80", kReplaced},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::fitForLog(c.text), c.fit) << c.name;
        // Text may pass through more than once on its way to the log, so a '<' that already has
        // its joiner must not get another.
        EXPECT_EQ(engine::fitForLog(engine::fitForLog(c.text)), c.fit) << c.name << ", made fit twice";
    }
}

TEST(Text, OutsideTextForTheLogIsCutAtTheCapAndSaysSo) {
    constexpr std::size_t cap = engine::kLogTextCap;
    const std::string a(cap, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::string fit;
    };
    // The cap counts bytes of the cleaned text, and the note comes on top of it. A '<' with its
    // joiner takes 4 bytes: after cap - 4 letters it just fits and "b>" is cut, after cap - 2 it
    // is left out whole, so no bare '<' remains. A replacement character takes 3 bytes and
    // likewise does not fit into 2. Controls past the cap add nothing to the output, so they cause
    // no cut.
    const Case cases[] = {
        {"ExactlyTheCap", a, a},
        {"OneOver", a + "b", a + cutNote(cap + 1)},
        {"ControlsPastTheCapAreNoCut", a + "\n\r\x7f", a},
        {"CharacterEndingAtTheCap", a.substr(2) + "\xc3\xa9", a.substr(2) + "\xc3\xa9"},
        {"CutInsideACharacter", a.substr(1) + "\xc3\xa9", a.substr(1) + cutNote(cap + 1)},
        {"CutInsideAFourByteCharacter", a.substr(2) + "\xf0\x9f\x9a\x97", a.substr(2) + cutNote(cap + 2)},
        {"ReplacementThatDoesNotFit", a.substr(2) + "\xff", a.substr(2) + cutNote(cap - 1)},
        {"TagSplitAcrossTheCut", a.substr(4) + "<b>", a.substr(4) + kJoined + cutNote(cap - 1)},
        {"NeutralisedOpeningThatDoesNotFit", a.substr(2) + "<b>", a.substr(2) + cutNote(cap + 1)},
        {"FourMebibytes", std::string(4 << 20, 'x'), std::string(cap, 'x') + cutNote(4 << 20)},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::fitForLog(c.text), c.fit) << c.name;
}

}  // namespace
