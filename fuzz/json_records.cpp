// The ad service's and the bidder's replies as the kit decodes them: JSON text to records, read the
// lenient way of outside replies. A reply that is not JSON (ParseError, too deeply nested included)
// or not an object (ReadError) is an expected failure; any object reads. A record that was read
// must write back and read strictly to the same text, and a reply that reads strictly must read
// the same leniently.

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
        record = json::fromOutsideJson<T>(reply);
    } catch (const json::ReadError&) {
        fuzz::check(!reply.is_object(), "an outside reply that is an object reads");
        return;
    }
    const std::string written = json::toText(record);
    fuzz::check(json::toText(json::fromText<T>(written)) == written, "a written record reads back the same");
    try {
        fuzz::check(json::toText(json::fromJson<T>(reply)) == written, "a strict read agrees with the lenient one");
    } catch (const json::ReadError&) {
        return;
    }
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
