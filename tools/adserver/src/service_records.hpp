#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

using ordered_json = nlohmann::ordered_json;

// The records the ad service answers with, as tables of their fields in declaration order:
// the kit reads them by these exact keys.
enum class FieldKind {
    Integer,   // 32-bit signed integer
    Text,      // string, or null for an absent text
    TextList,  // array of strings
    AnyValue,  // any JSON value
    Record,    // a nested record of its own table
};

struct RecordField {
    std::string_view key;
    FieldKind kind;
    ordered_json fallback;                             // the value when the config gives none
    const std::vector<RecordField>* fields = nullptr;  // for Record
};

const std::vector<RecordField>& payloadFields();       // the publisher's record
const std::vector<RecordField>& locationInfoFields();  // where the service sees the device

// The record with every declared key in declaration order: the given config value where
// there is one (type-checked), else the fallback. given may be null (all fallbacks).
// Throws ConfigError for unknown keys and wrong types, naming them under where.
ordered_json buildRecord(const std::vector<RecordField>& fields, const ordered_json* given, const std::string& where);

}  // namespace devserver
