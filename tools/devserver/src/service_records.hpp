#pragma once

#include "tools/devserver/config_file.hpp"

#include "adkit/services/records.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace devserver {

namespace json = engine::json;

// The records the ad service answers with, their fields in declaration order: the kit reads them
// by these exact keys. A configuration gives any of the fields; the rest keep these values. Where
// the kit's own record describes the same JSON (the ad unit ids) it is used as it is; these differ
// from the kit's in what they write: dates as configured, absent texts as null.

// The publisher's record.
struct PublisherRecord {
    int id = 0;
    std::string uuid;
    int user_id = 0;
    std::string title;
    int genres_id = 0;
    int dev_stage_id = 0;
    std::string platform;
    std::string app_url;
    std::string website_url;
    std::string app_publisher_name;
    std::string bundle_id;
    std::string description;
    std::string androidAppID;
    std::string iosAppID;
    std::vector<std::string> ADservingData;
    VorsaSdkScript::AdunitIDs AdunitIDs;
    std::vector<std::string> DSPEndpoints;
    std::string status = "active";
    json::RawValue deleted_at;
    json::RawValue created_at{"2024-01-01T00:00:00.000000Z"};
    json::RawValue updated_at{"2024-01-01T00:00:00.000000Z"};

    static constexpr auto fields() {
        using R = PublisherRecord;
        return std::tuple{json::field("id", &R::id),
                          json::field("uuid", &R::uuid),
                          json::field("user_id", &R::user_id),
                          json::field("title", &R::title),
                          json::field("genres_id", &R::genres_id),
                          json::field("dev_stage_id", &R::dev_stage_id),
                          json::field("platform", &R::platform),
                          json::field("app_url", &R::app_url),
                          json::field("website_url", &R::website_url),
                          json::field("app_publisher_name", &R::app_publisher_name),
                          json::field("bundle_id", &R::bundle_id),
                          json::field("description", &R::description),
                          json::field("androidAppID", &R::androidAppID),
                          json::field("iosAppID", &R::iosAppID),
                          json::field("ADservingData", &R::ADservingData),
                          json::field("AdunitIDs", &R::AdunitIDs),
                          json::field("DSPEndpoints", &R::DSPEndpoints),
                          json::field("status", &R::status),
                          json::field("deleted_at", &R::deleted_at),
                          json::field("created_at", &R::created_at),
                          json::field("updated_at", &R::updated_at)};
    }
};

// Where the service sees the device; an absent text is null.
struct LocationInfo {
    std::optional<std::string> ip, countryName, countryCode, regionCode, regionName, cityName, zipCode;
    json::RawValue isoCode;
    json::RawValue postalCode;
    std::optional<std::string> latitude, longitude;
    json::RawValue metroCode;
    std::optional<std::string> areaCode, timezone, driver;

    static constexpr auto fields() {
        using R = LocationInfo;
        return std::tuple{json::field("ip", &R::ip),
                          json::field("countryName", &R::countryName),
                          json::field("countryCode", &R::countryCode),
                          json::field("regionCode", &R::regionCode),
                          json::field("regionName", &R::regionName),
                          json::field("cityName", &R::cityName),
                          json::field("zipCode", &R::zipCode),
                          json::field("isoCode", &R::isoCode),
                          json::field("postalCode", &R::postalCode),
                          json::field("latitude", &R::latitude),
                          json::field("longitude", &R::longitude),
                          json::field("metroCode", &R::metroCode),
                          json::field("areaCode", &R::areaCode),
                          json::field("timezone", &R::timezone),
                          json::field("driver", &R::driver)};
    }
};

}  // namespace devserver
