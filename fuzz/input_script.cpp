// Input scripts of headless runs: parsed, then applied to an empty engine as a run would (clicks
// and typing find no object and are logged). A malformed line fails with std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::InputScript script;
    try {
        script = engine::InputScript::parse(std::string(fuzz::asText(data, size)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (std::size_t i = 1; i < script.events().size(); ++i)
        fuzz::check(script.events()[i - 1].time <= script.events()[i].time, "events are in time order");
    engine::Engine e;
    script.applyDue(e, std::numeric_limits<double>::infinity());
    fuzz::check(script.finished(), "every event is due by the end of time");
    return 0;
}
