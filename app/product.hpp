#pragma once
// The game's product facts: the one place that names the program, its identifiers and its
// folders. The engine gets them from here at start-up.

#include "engine/core/application.hpp"

namespace product {

inline constexpr const char* kName = "Racer";
inline constexpr const char* kCompany = "Racer";
inline constexpr const char* kIdentifier = "com.racer.game";
inline constexpr const char* kVersion = RACER_VERSION;  // the CMake project's version
// The game's folder name: its assets are under <prefix>/share/<folder>/assets, the preference
// store under the user's data folder's <folder>/.
inline constexpr const char* kFolder = "racer";
// Environment variable that names the preference store's file.
inline constexpr const char* kPrefsVariable = "RACER_PREFS";
// Environment variable that names the native ad network's bid endpoint (--native-ads-url wins).
inline constexpr const char* kNativeAdsUrlVariable = "RACER_NATIVE_ADS_URL";
// The native ad network's bid endpoint when neither names one: the local dev server's.
inline constexpr const char* kNativeAdsDefaultUrl = "http://127.0.0.1:8765/native/openrtb2/auction";
// The product part of the user agent the game's ad requests carry, e.g. "Racer/1.4.0".
inline constexpr const char* kUserAgentProduct = "Racer/" RACER_VERSION;

inline void describe(engine::Application& app) {
    app.productName = kName;
    app.companyName = kCompany;
    app.identifier = kIdentifier;
    app.version = kVersion;
}

}  // namespace product
