// The ad kit's settings asset, loaded from its file as the game does when it starts. A file that
// is not a settings object fails with std::runtime_error, the documented failure.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "adkit/services/persistant_data.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder folder;
    const auto file = folder.write("PersistantData.json", fuzz::asText(data, size));
    try {
        const VorsaSdkScript::PersistantData asset = VorsaSdkScript::PersistantData::load(file);
        static_cast<void>(asset);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
