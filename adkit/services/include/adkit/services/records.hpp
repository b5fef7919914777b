/*
 * Describes each JSON body as a plain struct whose constexpr fields() pairs a key with a pointer
 * to the member that holds its value. The verification sends CredentialsManager and receives
 * ClientVerificationStatus, whose Payload nests AdunitIDs; the user-agent lookup fills
 * UserAgentApi and its optional LocationInfo. Records nest by value, so a reply can be kept after
 * the text it was read from is gone. A new member needs its own entry in fields(), since the
 * compiler does not notice one that is left out.
 */
#pragma once
// The JSON records the kit exchanges with its ad service. Keys are the field names, written in
// declaration order; replies are read with json::fromOutsideText (unknown keys passed over,
// missing ones and misfits left empty, numbers in text fields read as their text).

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/json/json.hpp"

namespace VorsaSdkScript {

namespace json = engine::json;

// Body of the verification.
struct CredentialsManager {
    // VerifyClientAndGame fills this struct by position, client first and game second. Both
    // members are strings, so swapping them would still compile and send each id under the other's
    // key.
    std::string client_id;
    std::string game_id;
    // Key and member pointer are independent: the compiler checks that the member exists, not that
    // the text matches its name. Renaming a member therefore leaves the key on the wire as it was.
    static constexpr auto fields() {
        return std::tuple{json::field("client_id", &CredentialsManager::client_id),
                          json::field("game_id", &CredentialsManager::game_id)};
    }
};

// One ad unit id per display size, in the order of ImageRatio.
struct AdunitIDs {
    // The names give width, then height, in ad pixels: Ratiox728x90 is 728 wide and 90 high. A
    // size the service does not send stays an empty string, so test for that before using an id.
    std::string Ratiox160x600, Ratiox250x250, Ratiox300x50, Ratiox300x250, Ratiox300x600, Ratiox320x50, Ratiox320x100,
        Ratiox320x480, Ratiox480x320, Ratiox728x90, Ratiox768x1024, Ratiox1024x768, Ratiox240x400;
    // Thirteen entries for the thirteen sizes above. A size added to the struct has to be added
    // here as well, or it takes no part in the JSON.
    static constexpr auto fields() {
        return std::tuple{json::field("Ratiox160x600", &AdunitIDs::Ratiox160x600),
                          json::field("Ratiox250x250", &AdunitIDs::Ratiox250x250),
                          json::field("Ratiox300x50", &AdunitIDs::Ratiox300x50),
                          json::field("Ratiox300x250", &AdunitIDs::Ratiox300x250),
                          json::field("Ratiox300x600", &AdunitIDs::Ratiox300x600),
                          json::field("Ratiox320x50", &AdunitIDs::Ratiox320x50),
                          json::field("Ratiox320x100", &AdunitIDs::Ratiox320x100),
                          json::field("Ratiox320x480", &AdunitIDs::Ratiox320x480),
                          json::field("Ratiox480x320", &AdunitIDs::Ratiox480x320),
                          json::field("Ratiox728x90", &AdunitIDs::Ratiox728x90),
                          json::field("Ratiox768x1024", &AdunitIDs::Ratiox768x1024),
                          json::field("Ratiox1024x768", &AdunitIDs::Ratiox1024x768),
                          json::field("Ratiox240x400", &AdunitIDs::Ratiox240x400)};
    }
};

// The publisher's record at the service.
struct Payload {
    // The numeric members start at 0, so after a read a missing number cannot be told from a 0
    // that the service sent.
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
    // After a usable verification reply this and iosAppID are copied into the settings. A reply
    // without them therefore replaces the stored ids with empty text.
    std::string androidAppID;
    std::string iosAppID;
    std::vector<std::string> ADservingData;
    // The type is written with its namespace because the member has the same name. Unqualified,
    // the name would change its meaning inside the class, which C++ does not allow.
    VorsaSdkScript::AdunitIDs AdunitIDs;
    // The verification takes the first entry as the bidding endpoint and treats an empty list as a
    // failure, even when the reply says success.
    std::vector<std::string> DSPEndpoints;
    std::string status;
    json::Value deleted_at;                                           // any value: written, never read
    std::optional<std::chrono::system_clock::time_point> created_at;  // date-time: written, never read
    std::optional<std::chrono::system_clock::time_point> updated_at;
    static constexpr auto fields() {
        return std::tuple{json::field("id", &Payload::id),
                          json::field("uuid", &Payload::uuid),
                          json::field("user_id", &Payload::user_id),
                          json::field("title", &Payload::title),
                          json::field("genres_id", &Payload::genres_id),
                          json::field("dev_stage_id", &Payload::dev_stage_id),
                          json::field("platform", &Payload::platform),
                          json::field("app_url", &Payload::app_url),
                          json::field("website_url", &Payload::website_url),
                          json::field("app_publisher_name", &Payload::app_publisher_name),
                          json::field("bundle_id", &Payload::bundle_id),
                          json::field("description", &Payload::description),
                          json::field("androidAppID", &Payload::androidAppID),
                          json::field("iosAppID", &Payload::iosAppID),
                          json::field("ADservingData", &Payload::ADservingData),
                          json::field("AdunitIDs", &Payload::AdunitIDs),
                          json::field("DSPEndpoints", &Payload::DSPEndpoints),
                          json::field("status", &Payload::status),
                          json::field("deleted_at", &Payload::deleted_at),
                          json::field("created_at", &Payload::created_at),
                          json::field("updated_at", &Payload::updated_at)};
    }
};

// Reply of the verification.
struct ClientVerificationStatus {
    // Becomes Clientstat::IsVerified, the verdict that ends up in the settings. It starts as
    // false, so a reply without the key counts as not verified.
    bool success = false;
    // Held by value, so a reply with no payload yields a default Payload. Its empty DSPEndpoints
    // then makes the verification fail.
    Payload payload;
    static constexpr auto fields() {
        return std::tuple{json::field("success", &ClientVerificationStatus::success),
                          json::field("payload", &ClientVerificationStatus::payload)};
    }
};

// Where the service sees the device.
struct LocationInfo {
    // Optional, so that a missing address differs from an empty one: lookUp throws when there is
    // no value, but accepts "" as an address.
    std::optional<std::string> ip;
    std::string countryName, countryCode, regionCode, regionName, cityName, zipCode;
    // A raw JSON value keeps whatever kind the service sends, so code that uses it must check the
    // kind first.
    json::Value isoCode;
    json::Value postalCode;
    // Coordinates are kept as text: a reply with the number 12.5 gives "12.5". Code that
    // calculates with them has to convert them first.
    std::string latitude, longitude;
    json::Value metroCode;
    std::string areaCode, timezone, driver;
    static constexpr auto fields() {
        return std::tuple{json::field("ip", &LocationInfo::ip),
                          json::field("countryName", &LocationInfo::countryName),
                          json::field("countryCode", &LocationInfo::countryCode),
                          json::field("regionCode", &LocationInfo::regionCode),
                          json::field("regionName", &LocationInfo::regionName),
                          json::field("cityName", &LocationInfo::cityName),
                          json::field("zipCode", &LocationInfo::zipCode),
                          json::field("isoCode", &LocationInfo::isoCode),
                          json::field("postalCode", &LocationInfo::postalCode),
                          json::field("latitude", &LocationInfo::latitude),
                          json::field("longitude", &LocationInfo::longitude),
                          json::field("metroCode", &LocationInfo::metroCode),
                          json::field("areaCode", &LocationInfo::areaCode),
                          json::field("timezone", &LocationInfo::timezone),
                          json::field("driver", &LocationInfo::driver)};
    }
};

// Reply of the user-agent lookup.
struct UserAgentApi {
    // Without this record there is no device address, and lookUp throws. The agent text has
    // already been stored by then.
    std::optional<LocationInfo> locationInfo;
    // When it is missing, lookUp substitutes a single space for it.
    std::optional<std::string> agent;
    static constexpr auto fields() {
        return std::tuple{json::field("locationInfo", &UserAgentApi::locationInfo),
                          json::field("agent", &UserAgentApi::agent)};
    }
};

namespace Display {
struct UserAgentString {
    std::string userAgentString;
    static constexpr auto fields() {
        return std::tuple{json::field("userAgentString", &UserAgentString::userAgentString)};
    }
};
}  // namespace Display

namespace Api {

// Body of the ad-unit lookup.
struct adunitJsonClass {
    // Height comes before width, the reverse of the order in the size names. Filled by position, a
    // 728x90 unit is {90, 728, id}, and swapped numbers would compile unnoticed.
    int height = 0;
    int width = 0;
    std::string game_id;
    static constexpr auto fields() {
        return std::tuple{json::field("height", &adunitJsonClass::height),
                          json::field("width", &adunitJsonClass::width),
                          json::field("game_id", &adunitJsonClass::game_id)};
    }
};

// Reply of the ad-unit lookup; payload entry 0 is the ad unit id.
struct APIResponseJson {
    // Says nothing about the length of payload: a missing list reads as an empty vector, so check
    // its size before taking entry 0.
    bool success = false;
    std::string message;
    std::vector<std::string> payload;
    int code = 0;
    static constexpr auto fields() {
        return std::tuple{
            json::field("success", &APIResponseJson::success), json::field("message", &APIResponseJson::message),
            json::field("payload", &APIResponseJson::payload), json::field("code", &APIResponseJson::code)};
    }
};

}  // namespace Api
}  // namespace VorsaSdkScript
