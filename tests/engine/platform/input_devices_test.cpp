/*
 * Feeds hand-made SDL key events to an InputDevices and checks what the engine::Input it was built
 * on then reports. Events go in through handle(), and axes, keys and buttons are read back from
 * the Input, so no window or event queue is needed. The key naming and stick conversion are static
 * functions, checked directly.
 */
#include <gtest/gtest.h>

#include "engine/core/input.hpp"
#include "engine/platform/input_devices.hpp"

namespace {

SDL_Event key(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

struct KeyCase {
    const char* name;
    std::vector<SDL_Keycode> held;
    float horizontal, vertical;
};

class KeyboardAxes : public ::testing::TestWithParam<KeyCase> {};

// Releasing the same keys must bring both axes back to exactly 0, so a press that left something
// behind would fail here.
TEST_P(KeyboardAxes, GiveExactValues) {
    engine::Input input;
    engine::platform::InputDevices devices(input);
    for (SDL_Keycode k : GetParam().held) devices.handle(key(k, true));
    EXPECT_EQ(input.getAxis("Horizontal"), GetParam().horizontal);
    EXPECT_EQ(input.getAxis("Vertical"), GetParam().vertical);
    for (SDL_Keycode k : GetParam().held) devices.handle(key(k, false));
    EXPECT_EQ(input.getAxis("Horizontal"), 0);
    EXPECT_EQ(input.getAxis("Vertical"), 0);
}

// Two keys for one direction do not add up: Left with A gives -1, not -2.
const KeyCase kKeys[] = {
    {"None", {}, 0, 0},
    {"Left", {SDLK_LEFT}, -1, 0},
    {"D", {SDLK_d}, 1, 0},
    {"UpAndA", {SDLK_UP, SDLK_a}, -1, 1},
    {"S", {SDLK_s}, 0, -1},
    {"OppositeKeysCancel", {SDLK_LEFT, SDLK_RIGHT}, 0, 0},
    {"ArrowAndLetterSameWay", {SDLK_LEFT, SDLK_a, SDLK_w}, -1, 1},
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Input, KeyboardAxes, ::testing::ValuesIn(kKeys),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A is still held after Left goes up, so the axis must follow the remaining key.
TEST(InputDevices, ReleasingOneOfTwoKeysForTheSameWayKeepsTheAxis) {
    engine::Input input;
    engine::platform::InputDevices devices(input);
    devices.handle(key(SDLK_LEFT, true));
    devices.handle(key(SDLK_a, true));
    devices.handle(key(SDLK_LEFT, false));
    EXPECT_EQ(input.getAxis("Horizontal"), -1);
}

TEST(InputDevices, KeysAndButtonsWentDownThisFrame) {
    engine::Input input;
    engine::platform::InputDevices devices(input);
    devices.handle(key(SDLK_BACKSLASH, true));
    devices.handle(key(SDLK_RETURN, true));
    EXPECT_TRUE(input.getKeyDown("backslash"));
    EXPECT_TRUE(input.getButtonDown("Submit"));
    // Ends the frame of the first press; the key stays held, but its down state must not carry
    // over.
    input.endFrame();
    devices.handle(key(SDLK_BACKSLASH, true, true));  // auto-repeat is not a new press
    EXPECT_FALSE(input.getKeyDown("backslash"));
    EXPECT_TRUE(input.getKey("backslash"));
}

TEST(InputDevices, KeyNames) {
    EXPECT_EQ(engine::platform::InputDevices::keyName(SDLK_q), "q");
    EXPECT_EQ(engine::platform::InputDevices::keyName(SDLK_7), "7");
    EXPECT_EQ(engine::platform::InputDevices::keyName(SDLK_ESCAPE), "escape");
    EXPECT_EQ(engine::platform::InputDevices::keyName(SDLK_F3), "f3");
    EXPECT_EQ(engine::platform::InputDevices::keyName(SDLK_CAPSLOCK), "");
}

// The tested values give only -1, 0 or 1: 7500 to the left is still 0, while 9000 is already full
// tilt.
TEST(InputDevices, SticksGiveNothingInTheDeadZoneAndFullTiltPastIt) {
    using engine::platform::InputDevices;
    EXPECT_EQ(InputDevices::stickValue(0), 0);
    EXPECT_EQ(InputDevices::stickValue(4000), 0);
    EXPECT_EQ(InputDevices::stickValue(-7500), 0);
    EXPECT_EQ(InputDevices::stickValue(32767), 1);
    EXPECT_EQ(InputDevices::stickValue(-32768), -1);
    EXPECT_EQ(InputDevices::stickValue(-31500), -1);
    EXPECT_EQ(InputDevices::stickValue(9000), 1);
    EXPECT_EQ(InputDevices::stickValue(16384), 1);
    EXPECT_EQ(InputDevices::stickValue(-16384), -1);
}

}  // namespace
