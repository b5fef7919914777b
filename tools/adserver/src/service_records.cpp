/*
 * Holds the field tables of two records and builds JSON records from a table and optional config
 * values. buildRecord refuses undeclared keys, then walks the table; checkedValue checks each
 * given value and calls buildRecord again for a nested record. Each table is a static built on
 * first use and then shared unchanged.
 */
#include "service_records.hpp"

#include "devserver/config_reader.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace devserver {

namespace {

// The payload table keeps a pointer to this one, which stays valid because the static is never
// destroyed before exit.
const std::vector<RecordField>& adunitIdFields() {
    static const std::vector<RecordField> fields = [] {
        std::vector<RecordField> sizes;
        for (std::string_view key : {"Ratiox160x600", "Ratiox250x250", "Ratiox300x50", "Ratiox300x250", "Ratiox300x600",
                                     "Ratiox320x50", "Ratiox320x100", "Ratiox320x480", "Ratiox480x320", "Ratiox728x90",
                                     "Ratiox768x1024", "Ratiox1024x768", "Ratiox240x400"}) {
            sizes.push_back({key, FieldKind::Text, ""});
        }
        return sizes;
    }();
    return fields;
}

ordered_json checkedValue(const RecordField& field, const ordered_json& value, const std::string& path) {
    switch (field.kind) {
        case FieldKind::Integer: return expectInteger(value, path);
        // Null passes unchecked, as an absent text.
        case FieldKind::Text: return value.is_null() ? value : ordered_json(expectText(value, path));
        case FieldKind::TextList: return expectTextList(value, path);
        case FieldKind::AnyValue: return value;
        // A Record row must carry its nested table, since the pointer is dereferenced unchecked.
        // The longer path makes a nested error name its full key.
        case FieldKind::Record: return buildRecord(*field.fields, &value, path);
    }
    return value;
}

}  // namespace

// The AdunitIDs fallback is itself built from its table, so a config without that key still yields
// all 13 sizes, each an empty string.
const std::vector<RecordField>& payloadFields() {
    static const std::vector<RecordField> fields = {
        {"id", FieldKind::Integer, 0},
        {"uuid", FieldKind::Text, ""},
        {"user_id", FieldKind::Integer, 0},
        {"title", FieldKind::Text, ""},
        {"genres_id", FieldKind::Integer, 0},
        {"dev_stage_id", FieldKind::Integer, 0},
        {"platform", FieldKind::Text, ""},
        {"app_url", FieldKind::Text, ""},
        {"website_url", FieldKind::Text, ""},
        {"app_publisher_name", FieldKind::Text, ""},
        {"bundle_id", FieldKind::Text, ""},
        {"description", FieldKind::Text, ""},
        {"androidAppID", FieldKind::Text, ""},
        {"iosAppID", FieldKind::Text, ""},
        {"ADservingData", FieldKind::TextList, ordered_json::array()},
        {"AdunitIDs", FieldKind::Record, buildRecord(adunitIdFields(), nullptr, "AdunitIDs"), &adunitIdFields()},
        {"DSPEndpoints", FieldKind::TextList, ordered_json::array()},
        {"status", FieldKind::Text, "active"},
        {"deleted_at", FieldKind::AnyValue, nullptr},
        {"created_at", FieldKind::AnyValue, "2024-01-01T00:00:00.000000Z"},
        {"updated_at", FieldKind::AnyValue, "2024-01-01T00:00:00.000000Z"},
    };
    return fields;
}

// With nothing given, the record still has all 15 keys, each null.
const std::vector<RecordField>& locationInfoFields() {
    static const std::vector<RecordField> fields = {
        {"ip", FieldKind::Text, nullptr},
        {"countryName", FieldKind::Text, nullptr},
        {"countryCode", FieldKind::Text, nullptr},
        {"regionCode", FieldKind::Text, nullptr},
        {"regionName", FieldKind::Text, nullptr},
        {"cityName", FieldKind::Text, nullptr},
        {"zipCode", FieldKind::Text, nullptr},
        {"isoCode", FieldKind::AnyValue, nullptr},
        {"postalCode", FieldKind::AnyValue, nullptr},
        {"latitude", FieldKind::Text, nullptr},
        {"longitude", FieldKind::Text, nullptr},
        {"metroCode", FieldKind::AnyValue, nullptr},
        {"areaCode", FieldKind::Text, nullptr},
        {"timezone", FieldKind::Text, nullptr},
        {"driver", FieldKind::Text, nullptr},
    };
    return fields;
}

ordered_json buildRecord(const std::vector<RecordField>& fields, const ordered_json* given, const std::string& where) {
    if (given) {
        expectObject(*given, where);
        // Keys are checked before values, so an unknown key is reported ahead of a wrong type
        // beside it.
        for (const auto& member : given->items()) {
            const std::string& key = member.key();
            const bool declared =
                std::any_of(fields.begin(), fields.end(), [&](const RecordField& field) { return field.key == key; });
            if (!declared) {
                throw ConfigError(fmt::format("config: unknown key {}.{}", where, key));
            }
        }
    }
    // Made an object explicitly, so an empty table gives {} and not null.
    ordered_json record = ordered_json::object();
    for (const RecordField& field : fields) {
        const std::string key(field.key);
        // Presence decides, not content: a "status" given as null stays null and does not become
        // "active".
        const ordered_json* value = given && given->contains(key) ? &given->at(key) : nullptr;
        // ordered_json keeps insertion order, so the table's order becomes the reply's, whatever
        // order the config uses.
        record[key] = value ? checkedValue(field, *value, fmt::format("{}.{}", where, key)) : field.fallback;
    }
    return record;
}

}  // namespace devserver
