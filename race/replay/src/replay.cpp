/*
 * Turns a replay into bytes and back, and reads and writes it as a file. encode() and decode()
 * walk the same fields in the same order through Writer and Reader, so a change to one needs the
 * same change in the other and a new format version. Names are stored once in a table ahead of the
 * events, and each event holds its frame as the distance from the event before. Reader throws on
 * the first value that does not fit, so decode() returns a whole replay or none.
 */
#include "race/replay/replay.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/core/file_io.hpp"
#include "engine/core/text.hpp"

namespace replay {

namespace {

// Eight bytes that no text file or other format of ours starts with.
constexpr std::string_view kMagic{"\x89RREPLAY", 8};

using Kind = engine::InputChange::Kind;
// An event's first byte holds the kind in bits 0 to 2, the in-frame flag in bit 3, the source in
// bits 4 and 5 and the value code in bits 6 and 7. A sixth kind would still fit, a fifth source
// would not.
constexpr unsigned kKindCount = 5;
constexpr unsigned kInFrameBit = 0x08;
constexpr unsigned kSourceShift = 4;
// An axis's -1, 0 or 1 and a key's up or down sit in the event's first byte; any other axis value
// follows it as a float.
constexpr unsigned kValueShift = 6;
enum ValueCode : unsigned { kFloatFollows = 0, kMinusOne = 1, kZero = 2, kOne = 3 };

// Compares bits, not values: -0.0f equals 0.0f but has other bits, so it is written out as a float
// and comes back with its sign.
unsigned valueCode(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    if (bits == std::bit_cast<std::uint32_t>(-1.0f)) return kMinusOne;
    if (bits == std::bit_cast<std::uint32_t>(0.0f)) return kZero;
    if (bits == std::bit_cast<std::uint32_t>(1.0f)) return kOne;
    return kFloatFollows;
}
constexpr unsigned kMaxFps = 10000;

// The numbers are the positions of the types in StartValue's variant, since encode() writes
// value.index(). Reordering the variant changes the format.
enum class ValueType : std::uint8_t { Int = 0, Float = 1, Text = 2 };

// Little-endian, unsigned numbers as base-128 varints.
class Writer {
public:
    void bytes(std::string_view b) { out_ += b; }
    // Keeps the low eight bits, so the callers below can pass a shifted number without masking it.
    void u8(unsigned v) { out_ += static_cast<char>(v & 0xff); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<unsigned>(v >> (8 * i)));
    }
    // Seven bits a byte, lowest first, with the top bit set on every byte but the last. 300
    // becomes 0xAC 0x02: its low seven bits are 0x2C, plus 0x80, and 2 is left over.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<unsigned>(v) | 0x80);
            v >>= 7;
        }
        u8(static_cast<unsigned>(v));
    }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void text(std::string_view t) {
        varint(t.size());
        bytes(t);
    }
    // Moves the buffer out, so it is the last call on a Writer.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Walks over bytes it does not own: the text behind the view has to outlive the Reader. Every read
// goes through bytes(), which checks the length before it moves on.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    // The position named is the one after the value just read, as at_ has already moved past it.
    [[noreturn]] void fail(std::string_view why) const {
        throw ReplayError(fmt::format("damaged replay: {} at byte {}", why, at_));
    }
    // at_ never passes the end, so the subtraction cannot wrap; testing at_ + n instead could
    // overflow for a huge n.
    void need(std::size_t n) const {
        if (in_.size() - at_ < n) throw ReplayError(fmt::format("truncated replay: it ends at byte {}", in_.size()));
    }
    std::string_view bytes(std::size_t n) {
        need(n);
        std::string_view b = in_.substr(at_, n);
        at_ += n;
        return b;
    }
    unsigned u8() { return static_cast<unsigned char>(bytes(1)[0]); }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned b = u8();
            // The tenth byte has room for bit 63 alone. A value above 1 there would lose bits, and
            // a set top bit would ask for an eleventh byte; both fail here.
            if (shift == 63 && b > 1) fail("a number too large");
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number too large");
    }
    // A count of at most `max`.
    std::size_t count(std::size_t max, std::string_view what) {
        const std::uint64_t n = varint();
        if (n > max) fail(fmt::format("{} {} (at most {})", n, what, max));
        return static_cast<std::size_t>(n);
    }
    float f32() {
        const float v = std::bit_cast<float>(u32());
        // With NaN refused here, the range and order checks made on the result later can rely on
        // plain comparisons.
        if (!std::isfinite(v)) fail("a number that is not finite");
        return v;
    }
    // The length is checked against its bound and then against the bytes left, both before the
    // string is made.
    std::string text() { return std::string(bytes(count(kMaxTextBytes, "bytes of text"))); }
    bool atEnd() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

void writeEvent(Writer& w, const InputEvent& e, std::size_t nameIndex, std::int64_t previousFrame) {
    // Events at frames 1, 1 and 5 are written as 1, 0 and 4, the first counted from frame 0. They
    // have to be in frame order: a step back would turn into a huge unsigned number, which
    // readEvent() refuses.
    w.varint(static_cast<std::uint64_t>(e.frame - previousFrame));
    // A key is reduced to down or up, so any value but 0 reads back as 1. Taps, clicks and typing
    // carry no value and use code 0, which readEvent() insists on.
    const unsigned code = e.kind == Kind::Axis  ? valueCode(e.value)
                          : e.kind == Kind::Key ? (e.value != 0 ? kOne : kZero)
                                                : kFloatFollows;
    w.u8(static_cast<unsigned>(e.kind) | (e.inFrame ? kInFrameBit : 0) |
         (static_cast<unsigned>(e.source) << kSourceShift) | (code << kValueShift));
    switch (e.kind) {
        case Kind::Axis:
            w.varint(nameIndex);
            if (code == kFloatFollows) w.f32(e.value);
            break;
        // The key's state is already in the first byte, so its name is all that follows.
        case Kind::Key: w.varint(nameIndex); break;
        case Kind::Tap:
            w.f32(e.point.x);
            w.f32(e.point.y);
            break;
        case Kind::Click: w.varint(nameIndex); break;
        case Kind::Type:
            w.varint(nameIndex);
            w.text(e.text);
            break;
    }
}

InputEvent readEvent(Reader& r, const std::vector<std::string>& names, std::int64_t previousFrame,
                     std::int64_t frames) {
    InputEvent e;
    const std::uint64_t delta = r.varint();
    // previousFrame starts at 0 and no accepted event passes frames, so the difference is never
    // negative. Testing the distance before adding it keeps the sum below from overflowing.
    if (delta > static_cast<std::uint64_t>(frames - previousFrame)) r.fail("an event after the recording's end");
    e.frame = previousFrame + static_cast<std::int64_t>(delta);
    // Reached when the first event has a distance of 0, which would put it in frame 0; frames
    // count from 1.
    if (e.frame < 1) r.fail("an event before the first frame");
    const unsigned head = r.u8();
    const unsigned kind = head & 0x07;
    const unsigned source = (head >> kSourceShift) & 0x03;
    const unsigned code = head >> kValueShift;
    // Three bits can hold kinds 5 to 7, which do not exist, so both numbers are checked before
    // they are cast to their enums.
    if (kind >= kKindCount || source >= static_cast<unsigned>(engine::kInputSourceCount))
        r.fail("an unknown event kind");
    e.kind = static_cast<Kind>(kind);
    e.inFrame = (head & kInFrameBit) != 0;
    if (e.kind != Kind::Axis && source != static_cast<unsigned>(engine::InputSource::Script))
        r.fail("a source on an event that is no axis");
    e.source = static_cast<engine::InputSource>(source);
    auto name = [&] {
        const std::uint64_t i = r.varint();
        if (i >= names.size()) r.fail("a name that the file does not hold");
        return names[static_cast<std::size_t>(i)];
    };
    // A key needs the code for 0 or 1, an axis may have any of the four, and the other kinds must
    // have 0.
    if (e.kind == Kind::Key ? code != kZero && code != kOne : e.kind != Kind::Axis && code != kFloatFollows)
        r.fail("a value code that does not fit the event");
    // Indexed by ValueCode. Entry 0 is a filler: an axis with that code reads its float instead,
    // and a key with it was refused above.
    constexpr float kCodedValue[] = {0, -1, 0, 1};
    switch (e.kind) {
        case Kind::Axis:
            e.name = name();
            if (code != kFloatFollows) {
                e.value = kCodedValue[code];
                break;
            }
            e.value = r.f32();
            if (e.value < -1 || e.value > 1) r.fail("an axis value outside -1 to 1");
            break;
        case Kind::Key:
            e.name = name();
            e.value = kCodedValue[code];
            break;
        case Kind::Tap:
            e.point.x = r.f32();
            e.point.y = r.f32();
            break;
        case Kind::Click: e.name = name(); break;
        case Kind::Type:
            e.name = name();
            e.text = r.text();
            break;
    }
    return e;
}

}  // namespace

// Checks nothing against the limits, so the caller has to keep to what decode() accepts, such as a
// frame rate of 1 to 10000 and events in frame order.
std::string encode(const Replay& replay) {
    Writer w;
    w.bytes(kMagic);
    w.u32(kFormatVersion);
    w.text(replay.circuit);
    w.text(replay.mode);
    w.u64(replay.seed);
    w.varint(static_cast<std::uint64_t>(replay.fps));
    w.varint(static_cast<std::uint64_t>(replay.frames));
    w.varint(replay.start.size());
    for (const StartValue& s : replay.start) {
        w.text(s.key);
        w.u8(static_cast<unsigned>(s.value.index()));
        if (const int* i = std::get_if<int>(&s.value)) w.u32(static_cast<std::uint32_t>(*i));
        else if (const float* f = std::get_if<float>(&s.value)) w.f32(*f);
        else w.text(std::get<std::string>(s.value));
    }
    // Names once, in the order they first come; events refer to them by number.
    std::vector<std::string> names;
    // The keys are views of the names in replay.events, which do not move. Views of the strings in
    // names could dangle when that vector grows.
    std::unordered_map<std::string_view, std::size_t> indexOf;
    std::vector<std::size_t> nameOf;
    nameOf.reserve(replay.events.size());
    for (const InputEvent& e : replay.events) {
        // For the names steer, brake, steer the table gets two entries and nameOf becomes 0, 1, 0.
        auto [at, added] = indexOf.try_emplace(e.name, names.size());
        if (added) names.push_back(e.name);
        nameOf.push_back(at->second);
    }
    w.varint(names.size());
    for (const std::string& n : names) w.text(n);
    w.varint(replay.events.size());
    std::int64_t frame = 0;
    for (std::size_t i = 0; i < replay.events.size(); ++i) {
        writeEvent(w, replay.events[i], nameOf[i], frame);
        frame = replay.events[i].frame;
    }
    w.varint(replay.lap.size());
    for (const Pose& p : replay.lap) {
        for (float v :
             {p.time, p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w})
            w.f32(v);
    }
    return w.take();
}

Replay decode(std::string_view bytes) {
    if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
        throw ReplayError("not a replay file");
    Reader r(bytes);
    (void)r.bytes(kMagic.size());
    // Read before anything else, because the layout of all that follows depends on it.
    const std::uint32_t version = r.u32();
    if (version != kFormatVersion)
        throw ReplayError(
            fmt::format("a replay of format version {}; this game reads version {}", version, kFormatVersion));
    Replay out;
    out.circuit = r.text();
    out.mode = r.text();
    out.seed = r.u64();
    const std::uint64_t fps = r.varint();
    // The upper bound also makes sure that the cast to int below fits.
    if (fps < 1 || fps > kMaxFps) r.fail(fmt::format("a frame rate of {}", fps));
    out.fps = static_cast<int>(fps);
    const std::uint64_t frames = r.varint();
    if (frames > static_cast<std::uint64_t>(kMaxFrames)) r.fail("too many frames");
    out.frames = static_cast<std::int64_t>(frames);
    out.start.resize(r.count(kMaxStartValues, "start values"));
    for (StartValue& s : out.start) {
        s.key = r.text();
        switch (static_cast<ValueType>(r.u8())) {
            case ValueType::Int: s.value = static_cast<int>(r.u32()); break;
            case ValueType::Float: s.value = r.f32(); break;
            case ValueType::Text: s.value = r.text(); break;
            default: r.fail("a start value of an unknown type");
        }
    }
    std::vector<std::string> names(r.count(kMaxNames, "names"));
    for (std::string& n : names) n = r.text();
    const std::size_t events = r.count(kMaxEvents, "events");
    // Each event takes two bytes at least: a damaged count fails before it allocates.
    r.need(events * 2);
    out.events.reserve(events);
    std::int64_t frame = 0;
    for (std::size_t i = 0; i < events; ++i) {
        out.events.push_back(readEvent(r, names, frame, out.frames));
        frame = out.events.back().frame;
    }
    const std::size_t poses = r.count(kMaxPoses, "poses");
    // A pose is eight floats of four bytes: the time, three for the position and four for the
    // rotation.
    r.need(poses * 32);
    out.lap.resize(poses);
    float lastTime = 0;
    for (Pose& p : out.lap) {
        p.time = r.f32();
        // lastTime starts at 0, so a negative first time is refused too. Equal times pass.
        // poseAt() needs this order for its binary search.
        if (p.time < lastTime) r.fail("a pose before the one ahead of it");
        lastTime = p.time;
        // A braced list is evaluated from left to right, which the order of the reads depends on;
        // the arguments of a call in parentheses have no such order.
        p.position = {r.f32(), r.f32(), r.f32()};
        p.rotation = {r.f32(), r.f32(), r.f32(), r.f32()};
    }
    if (!r.atEnd()) r.fail("bytes after the end");
    return out;
}

Replay load(const std::filesystem::path& file) {
    std::error_code error;
    // Checked before the file is read into memory. If the size cannot be had, the read below finds
    // out why and reports it.
    if (const std::uintmax_t size = std::filesystem::file_size(file, error); !error && size > kMaxFileBytes)
        throw ReplayError(
            fmt::format("{}: {} bytes, more than a replay holds (at most {})", file.string(), size, kMaxFileBytes));
    const engine::RegularFileRead read = engine::readRegularFile(file);
    if (read.status == engine::RegularFileRead::Status::Missing)
        throw ReplayError(fmt::format("cannot read the replay {}: there is no such file", file.string()));
    if (read.status == engine::RegularFileRead::Status::Failed) throw ReplayError(read.error);
    try {
        return decode(read.contents);
    } catch (const ReplayError& e) {
        // decode() knows no file, so its reason is thrown again with the name in front.
        throw ReplayError(fmt::format("{}: {}", file.string(), e.what()));
    }
}

void expectRace(const Replay& replay, const std::filesystem::path& file, std::string_view circuit,
                std::string_view mode) {
    if (replay.circuit != circuit)
        throw ReplayError(fmt::format("{}: a replay of the circuit '{}', not '{}'", file.string(),
                                      engine::fitForLog(replay.circuit), circuit));
    if (replay.mode != mode)
        throw ReplayError(fmt::format("{}: a replay of the race '{}', not '{}'", file.string(),
                                      engine::fitForLog(replay.mode), mode));
}

Replay loadFor(const std::filesystem::path& file, std::string_view circuit, std::string_view mode) {
    Replay r = load(file);
    expectRace(r, file, circuit, mode);
    return r;
}

std::string save(const std::filesystem::path& file, const Replay& replay) {
    return engine::writeFileAtomically(file, encode(replay));
}

}  // namespace replay
