// The preference store reading its file. It never fails: a damaged file is set aside with a
// warning and the store starts empty, so any exception is a finding.

#include <cstddef>
#include <cstdint>

#include "engine/core/log.hpp"
#include "engine/core/prefs.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder folder;
    static engine::Log log;
    const engine::Prefs prefs(folder.write("prefs.json", fuzz::asText(data, size)), &log);
    static_cast<void>(prefs.getString("NameCollected"));
    static_cast<void>(prefs.getInt("MinSave"));
    static_cast<void>(prefs.getFloat("RawTime"));
    return 0;
}
