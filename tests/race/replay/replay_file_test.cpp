/*
 * Checks the replay format from both sides: what encode writes has to decode to an equal value,
 * and damaged bytes or unsuitable files have to be refused with a ReplayError whose text names the
 * cause. The tests on whole replays share one recording built by sample(), and much of the damage
 * is a single byte changed at an offset counted by hand, so the byte layout and these offsets must
 * change together. failureOf turns a refused decode into its error text. The last tests go through
 * real files, where the message must name the file as well.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/core/file_io.hpp"
#include "race/replay/replay.hpp"

namespace {

using Kind = engine::InputChange::Kind;

replay::Replay sample() {
    replay::Replay r;
    // The damage test adds the lengths of these two names, 9 and 13 characters, into its header
    // offset, so a change to either text must be carried over there.
    r.circuit = "Test Ring";
    r.mode = "timeChallenge";
    r.seed = 0xfedcba9876543210ull;
    r.fps = 50;
    r.frames = 900;
    r.start = {{"MinSave", 1}, {"RawTime", 61.25f}, {"Difficulty", std::string("hard")}};
    auto ev = [](std::int64_t frame, bool inFrame, Kind kind) {
        replay::InputEvent e;
        e.frame = frame;
        e.inFrame = inFrame;
        e.kind = kind;
        return e;
    };
    replay::InputEvent steer = ev(1, false, Kind::Axis);
    steer.source = engine::InputSource::Keyboard;
    steer.name = "Horizontal";
    steer.value = -0.375f;
    replay::InputEvent full = ev(1, true, Kind::Axis);
    full.name = "Vertical";
    full.value = 1;
    replay::InputEvent back = ev(2, true, Kind::Axis);
    back.source = engine::InputSource::Touch;
    back.name = "Vertical";
    back.value = -1;
    replay::InputEvent centre = ev(3, false, Kind::Axis);
    centre.name = "Horizontal";
    centre.value = 0;
    replay::InputEvent key = ev(300, false, Kind::Key);
    key.name = "escape";
    key.value = 1;
    replay::InputEvent up = ev(301, false, Kind::Key);
    up.name = "escape";
    replay::InputEvent tap = ev(302, false, Kind::Tap);
    tap.point = {640.5f, 12};
    replay::InputEvent click = ev(400, true, Kind::Click);
    click.name = "Menus/PausePanel/ResumeButton";
    // Frame 900 equals r.frames, so this event also proves that the last frame itself is still
    // within range.
    replay::InputEvent type = ev(900, true, Kind::Type);
    type.name = "Canvas/NameField";
    type.text = "Ada Lane";
    r.events = {steer, full, back, centre, key, up, tap, click, type};
    // The second pose is turned 45 degrees about the vertical axis (sine and cosine of 22.5
    // degrees).
    r.lap = {{0, {1, 2, 3}, {0, 0, 0, 1}}, {0.5f, {1.5f, 2, 9.25f}, {0, 0.3826834f, 0, 0.9238795f}}};
    return r;
}

// Catches ReplayError alone, so any other exception escapes and fails the test. When decode
// accepts the bytes there is no message, and the callers' search for expected text fails.
std::string failureOf(std::string_view bytes) {
    try {
        (void)replay::decode(bytes);
    } catch (const replay::ReplayError& e) {
        return e.what();
    }
    return "";
}

TEST(ReplayFile, EveryFieldAndEventKindComesBackAsWritten) {
    const replay::Replay r = sample();
    EXPECT_EQ(replay::decode(replay::encode(r)), r);
    // A negative zero is a float of its own, not the coded 0.
    replay::Replay signedZero = r;
    // Index 3 is the centring axis event. The sign bit needs its own check because -0.0 == 0.0, so
    // comparing whole replays would not notice its loss.
    signedZero.events[3].value = -0.0f;
    EXPECT_TRUE(std::signbit(replay::decode(replay::encode(signedZero)).events[3].value));
}

TEST(ReplayFile, EveryTruncationIsRefusedAsTruncated) {
    const std::string bytes = replay::encode(sample());
    // Starts at 8 because a shorter prefix cuts into the magic, without which the bytes cannot be
    // recognised as a replay at all.
    for (std::size_t n = 8; n < bytes.size(); ++n)
        EXPECT_NE(failureOf(bytes.substr(0, n)).find("truncated"), std::string::npos) << n;
}

TEST(ReplayFile, DamageIsRefusedNamingIt) {
    const std::string good = replay::encode(sample());
    // Offsets into the sample's bytes: magic 8, version 4, then the circuit's length byte.
    const std::size_t header = 8 + 4 + 1 + 9 + 1 + 13 + 8;  // up to the frame rate
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    // Changes a copy, so each case departs from the good bytes in one place. For example,
    // with(header, 0) clears byte 44, where the sample's rate of 50 begins.
    auto with = [&](std::size_t at, char byte) {
        std::string b = good;
        b[at] = byte;
        return b;
    };
    std::string otherVersion = good;
    otherVersion[8] = 2;
    // A pose is eight floats, 32 bytes, and the two poses end the file, so their count is the byte
    // before the last 64. Raising it from 2 to 3 promises a pose that is not there.
    const std::size_t lapCount = good.size() - 2 * 32 - 1;
    const Case cases[] = {
        {"text", "MinSave 1\n", "not a replay file"},
        {"empty", "", "not a replay file"},
        {"another version", otherVersion, "format version 2; this game reads version 1"},
        {"frame rate 0", with(header, 0), "a frame rate of 0"},
        {"bytes after the end", good + '\0', "bytes after the end"},
        {"a pose count past the end", with(lapCount, 3), "truncated"},
        {"a last pose earlier than the one before",
         [&] {
             std::string b = good;
             // Floats are stored low byte first, so byte 3 holds the sign: 0.5 is 00 00 00 3f, and
             // bf makes it -0.5, earlier than the first pose's 0.
             b[good.size() - 32 + 3] = '\xbf';  // the last pose's time turns negative
             return b;
         }(),
         "a pose before the one ahead of it"},
    };
    for (const Case& c : cases)
        EXPECT_NE(failureOf(c.bytes).find(c.expected), std::string::npos) << c.what << ": " << failureOf(c.bytes);
}

TEST(ReplayFile, EventsOutOfTheirRangesAreRefused) {
    struct Case {
        const char* what;
        replay::InputEvent event;
        std::int64_t frames;
        const char* expected;
    };
    replay::InputEvent axis;
    axis.name = "Horizontal";
    axis.value = 0.5f;
    replay::InputEvent late = axis;
    late.frame = 11;
    const Case cases[] = {
        {"an event after the last frame", late, 10, "after the recording's end"},
        {"an event at frame 0",
         [&] {
             replay::InputEvent e = axis;
             e.frame = 0;
             return e;
         }(),
         10, "before the first frame"},
    };
    for (const Case& c : cases) {
        replay::Replay r;
        r.frames = c.frames;
        r.events = {c.event};
        // encode runs outside failureOf's try block, so it must write the bad event without
        // throwing; the refusal has to come from decode.
        EXPECT_NE(failureOf(replay::encode(r)).find(c.expected), std::string::npos) << c.what;
    }
    // Bytes the writer never makes: an unknown kind, a source on a key, a key coded as a float,
    // an axis past 1, a name the table lacks.
    replay::Replay r;
    r.frames = 10;
    r.events = {axis};
    const std::string good = replay::encode(r);
    // The only event sits just before the empty lap's count, which puts its kind byte at size - 7.
    // This holds while 0.5 is written as a full four-byte float.
    const std::size_t head = good.size() - 1 - 4 - 1 - 1;  // before the name index, value, pose count
    const std::size_t value = head + 2;
    auto with = [&](std::size_t at, char byte) {
        std::string b = good;
        b[at] = byte;
        return b;
    };
    EXPECT_NE(failureOf(with(head, 0x07)).find("unknown event kind"), std::string::npos);
    EXPECT_NE(failureOf(with(head, 0x01 | 0x10)).find("no axis"), std::string::npos);
    EXPECT_NE(failureOf(with(head, 0x31)).find("value code"), std::string::npos);
    EXPECT_NE(failureOf(with(value + 3, 0x40)).find("outside -1 to 1"), std::string::npos);  // 0.5 -> 2.0
    // Together the two bytes give 0x7f800000, infinity. The top byte alone would give 0x7f000000,
    // which is huge but still finite.
    std::string infinite = with(value + 3, 0x7f);
    infinite[value + 2] = '\x80';
    EXPECT_NE(failureOf(infinite).find("not finite"), std::string::npos);
    // One event brings one name into the table, so index 1 points past it.
    EXPECT_NE(failureOf(with(head + 1, 1)).find("a name that the file does not hold"), std::string::npos);
}

struct ReplayFiles : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's files.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("replay-files-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(ReplayFiles, SavedFileLoadsForItsCircuitAndModeOnly) {
    const auto file = folder / "best.replay";
    ASSERT_EQ(replay::save(file, sample()), "");
    EXPECT_EQ(replay::loadFor(file, "Test Ring", "timeChallenge"), sample());
    auto refusal = [&](std::string_view circuit, std::string_view mode) -> std::string {
        try {
            (void)replay::loadFor(file, circuit, mode);
        } catch (const replay::ReplayError& e) {
            return e.what();
        }
        return "";
    };
    // Each call gets one of the two keys wrong, so each check is shown to work by itself.
    EXPECT_EQ(refusal("Harbour", "timeChallenge"),
              file.string() + ": a replay of the circuit 'Test Ring', not 'Harbour'");
    EXPECT_EQ(refusal("Test Ring", "bestTimeAttack"),
              file.string() + ": a replay of the race 'timeChallenge', not 'bestTimeAttack'");
}

TEST_F(ReplayFiles, MissingDamagedAndFolderPathsNameTheFile) {
    const auto damaged = folder / "damaged.replay";
    // The first 36 bytes run up to the seed, so a cut at 40 leaves half of its eight bytes.
    ASSERT_EQ(engine::writeFileAtomically(damaged, replay::encode(sample()).substr(0, 40)), "");
    // A valid replay followed by a (sparse) tail to one byte over the limit: refused by its size.
    const auto huge = folder / "huge.replay";
    ASSERT_EQ(replay::save(huge, sample()), "");
    // The front still decodes, so without a size check the complaint would be about bytes after
    // the end instead.
    std::filesystem::resize_file(huge, replay::kMaxFileBytes + 1);
    struct Case {
        std::filesystem::path file;
        const char* expected;
    } cases[] = {{folder / "none.replay", "there is no such file"},
                 {damaged, "truncated replay"},
                 {huge, "more than a replay holds"},
                 {folder, ""}};
    for (const Case& c : cases) {
        try {
            (void)replay::load(c.file);
            // Without this, a file that loaded would pass unnoticed, since the checks sit in the
            // catch block.
            ADD_FAILURE() << c.file << " loaded";
        } catch (const replay::ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
