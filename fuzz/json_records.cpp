// The ad service's and the bidder's replies as the kit decodes them: JSON text to records. A reply that is not
// JSON (ParseError, too deeply nested included) or holds a wrong type (ReadError) is an expected
// failure; a record that was read must write back and read again to the same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "adkit/display/bid_records.hpp"
#include "adkit/services/records.hpp"
#include "engine/json/json.hpp"
#include "fuzz_support.hpp"

namespace {

namespace json = engine::json;

template <json::Record T>
void decode(const json::Value& reply) {
    T record;
    try {
        record = json::fromJson<T>(reply);
    } catch (const json::ReadError&) {
        return;
    }
    const std::string written = json::toText(record);
    fuzz::check(json::toText(json::fromText<T>(written)) == written, "a written record reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    json::Value reply;
    try {
        reply = json::parse(fuzz::asText(data, size));
    } catch (const json::ParseError&) {
        return 0;
    }
    // Outside JSON is refused past a fixed nesting depth, so whatever parses can be written back.
    static_cast<void>(json::toText(reply));
    decode<VorsaSdkScript::ClientVerificationStatus>(reply);
    decode<VorsaSdkScript::UserAgentApi>(reply);
    decode<VorsaSdkScript::Api::APIResponseJson>(reply);
    decode<VorsaSdkScript::Display::RTBResponse>(reply);
    return 0;
}
