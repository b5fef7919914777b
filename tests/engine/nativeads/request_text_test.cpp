// The bid request's exact text: keys in OpenRTB's order, facts that are not known left out
// rather than sent empty or null.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/nativeads/native_response.hpp"

namespace nativetest {
namespace {

using engine::nativeads::BidRequestFacts;

// Written out by hand rather than built by the code under test, so any change to an asset, its
// order or a tracker shows up as a difference. The raw pieces join with nothing between them, so a
// space or line break inside one would count as part of the text.
const std::string kNativeRequest =
    R"({"ver":"1.2","context":3,"plcmttype":4,"assets":[{"id":1,"required":1,"title":{"len":90}},)"
    R"({"id":2,"required":0,"img":{"type":3,"wmin":100,"hmin":50}},{"id":3,"required":0,"img":{"type":1,"wmin":16,)"
    R"("hmin":16}},{"id":4,"required":0,"data":{"type":1,"len":40}},{"id":5,"required":0,"img":{"type":3,"wmin":100,)"
    R"("hmin":50}},{"id":6,"required":0,"img":{"type":3,"wmin":100,"hmin":50}}],"eventtrackers":[{"event":1,)"
    R"("methods":[1]},{"event":555,"methods":[1]}],"privacy":1})";

// The native request as it travels inside the bid request: a JSON string.
std::string quotedNativeRequest() { return nlohmann::json(kNativeRequest).dump(); }

// Nearly every text and number is different, so two facts written to each other's keys would
// change the result.
BidRequestFacts everyFact() {
    BidRequestFacts facts;
    facts.requestId = "0123456789abcdef";
    facts.transactionId = "tid-1";
    facts.adUnitId = "unit-a";
    facts.networkUrl = "https://ads.example/auction";
    facts.bundle = "com.example.game";
    facts.appName = "Game";
    facts.appVersion = "2.0";
    facts.userAgent = "Game/2.0";
    facts.ip = "192.0.2.1";
    facts.ifa = "ifa-1";
    // Filled by position, in the order the fields are declared. The third value, x86_64, has no
    // key of its own in the expected body.
    facts.device = {"Linux", "12", "x86_64", "Maker", "Model", "de"};
    facts.screenWidth = 1280;
    facts.screenHeight = 720;
    facts.tmaxMs = 900;
    facts.test = true;
    // Set to false on purpose: a known "does not apply" must appear as gdpr 0, unlike an unset
    // one, which leaves the key out.
    facts.privacy.gdprApplies = false;
    facts.privacy.tcfConsent = "CONSENT";
    facts.privacy.usPrivacy = "1YNN";
    facts.privacy.gpp = "GPP";
    facts.privacy.gppSectionIds = {2, 7};
    return facts;
}

TEST(BidRequestText, EveryFactInOrder) {
    // Compared as text and not as parsed JSON, since parsing would hide a change in the order of
    // keys.
    EXPECT_EQ(engine::nativeads::bidRequestBody(everyFact()),
              R"({"id":"0123456789abcdef","imp":[{"id":"1","tagid":"unit-a","secure":1,"native":{"request":)" +
                  quotedNativeRequest() +
                  R"(,"ver":"1.2"}}],"app":{"bundle":"com.example.game","name":"Game","ver":"2.0"},"device":)"
                  R"({"ua":"Game/2.0","ip":"192.0.2.1","devicetype":2,"make":"Maker","model":"Model","os":"Linux",)"
                  R"("osv":"12","w":1280,"h":720,"language":"de","lmt":0,"ifa":"ifa-1"},"user":{"consent":"CONSENT"},)"
                  R"("test":1,"at":1,"tmax":900,"cur":["USD"],"source":{"tid":"tid-1"},"regs":{"coppa":0,"gdpr":0,)"
                  R"("us_privacy":"1YNN","gpp":"GPP","gpp_sid":[2,7]}})");
}

// The identifier is given but must not appear, because tracking is limited, and the address lands
// under ipv6 by its form. Not everything unknown disappears: id, bundle, ua and similar keys stay
// with empty strings and the screen size stays as 0, while tmax, test, user and the device's own
// facts are left out.
TEST(BidRequestText, UnknownFactsAndLimitedTrackingLeaveTheirKeysOut) {
    BidRequestFacts facts;
    facts.ip = "2001:db8::1";
    facts.ifa = "ifa-1";
    facts.privacy.limitAdTracking = true;
    EXPECT_EQ(
        engine::nativeads::bidRequestBody(facts),
        R"({"id":"","imp":[{"id":"1","tagid":"","secure":0,"native":{"request":)" + quotedNativeRequest() +
            R"(,"ver":"1.2"}}],"app":{"bundle":"","name":"","ver":""},"device":{"ua":"","ipv6":"2001:db8::1",)"
            R"("devicetype":2,"w":0,"h":0,"lmt":1},"at":1,"cur":["USD"],"source":{"tid":""},"regs":{"coppa":0}})");
}

// Checks the inner text by itself, which tells a change in it apart from a change in the body
// around it.
TEST(BidRequestText, TheNativeRequest) { EXPECT_EQ(engine::nativeads::nativeRequestText(), kNativeRequest); }

}  // namespace
}  // namespace nativetest
