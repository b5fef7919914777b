// What the bid request tells the network of the device, the app and the player's privacy, as the
// fake network captures it; and the checks of the privacy texts.

#include <sys/utsname.h>

#include <functional>
#include <regex>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/nativeads/native_response.hpp"
#include "native_test_support.hpp"

namespace nativetest {
namespace {

using engine::nativeads::ClientSettings;
using engine::nativeads::Privacy;
using nlohmann::json;

class RequestSignalsTest : public NativeAdsTest {
protected:
    // Starts from the settings the base fixture made and changes one field, so the fake network's
    // address and the closed links stay in force.
    void SetUp() override {
        NativeAdsTest::SetUp();
        ClientSettings settings = client().settings();
        settings.userAgentProduct = "Tester/9.8.7";
        client().configure(settings);
    }
    // The request of one load (the network answers no fill).
    json capture() {
        auto loader = makeLoader();
        // The count before the load shows that the load sent exactly one request, which makes the
        // last one in the list its own. This lets a test capture several times in a row.
        const std::size_t before = network.requests().size();
        loadWith(*loader, {204, ""});
        const auto requests = network.requests();
        EXPECT_EQ(requests.size(), before + 1);
        return requests.empty() ? json{} : json::parse(requests.back());
    }
};

// The expected system name and machine come from uname on the host that runs the test, so the
// check holds on whichever machine builds it.
TEST_F(RequestSignalsTest, ByDefaultTheRequestCarriesTheDeviceAndAppAndNoAddressOrLimits) {
    const json r = capture();
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    const json& device = r["device"];
    EXPECT_EQ(device["ua"], fmt::format("Tester/9.8.7 (X11; {} {})", u.sysname, u.machine));
    // No address was given in the settings, so neither form of it may be made up from the
    // connection or the host.
    EXPECT_FALSE(device.contains("ip"));
    EXPECT_FALSE(device.contains("ipv6"));
    EXPECT_FALSE(device.contains("geo"));
    EXPECT_EQ(device["devicetype"], 2);
    EXPECT_EQ(device["os"], u.sysname);
    EXPECT_FALSE(device["osv"].get<std::string>().empty());
    EXPECT_EQ(device["language"].get<std::string>().size(), 2u);
    // The limit flag and the identifier go together: with no limit set the flag is 0 and a
    // 32-character identifier is sent. The cases further down show the identifier disappear when
    // the flag is 1.
    EXPECT_EQ(device["lmt"], 0);
    EXPECT_EQ(device["ifa"].get<std::string>().size(), 32u);
    EXPECT_EQ(r["app"], (json{{"bundle", "com.example.testracer"}, {"name", "Test Racer"}, {"ver", "1.2.3"}}));
    // The flag follows the scheme of the network's address, which the BidRequestBody test below
    // checks for both schemes.
    EXPECT_EQ(r["imp"][0]["secure"], 0);
    EXPECT_EQ(r["tmax"], 10'000);
    EXPECT_EQ(r["cur"], json::array({"USD"}));
    EXPECT_FALSE(r.contains("test"));
    EXPECT_FALSE(r.contains("user"));
    // The whole object is compared, so a privacy key that the player's settings never gave would
    // fail here as well.
    EXPECT_EQ(r["regs"], (json{{"coppa", 0}}));
}

TEST_F(RequestSignalsTest, EachRequestHasAFreshTransactionId) {
    // The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        const std::string tid = capture()["source"]["tid"].get<std::string>();
        EXPECT_TRUE(std::regex_match(tid, uuid)) << tid;
        seen.insert(tid);
    }
    // A set keeps equal strings once, so a repeated id would leave fewer than three.
    EXPECT_EQ(seen.size(), 3u);
}

// One setting of the game's (privacy, the player's choice, client settings) and what the request
// then carries or leaves out.
struct SignalCase {
    const char* name;
    // Changes one thing in a default Privacy and in the fixture's settings, so what the request
    // then shows comes from that change alone.
    std::function<void(Privacy&, ClientSettings&)> set;
    // Kept apart from the function above because the client takes the player's choice through a
    // call of its own, setPersonalisedAds.
    bool personalised;
    json expected;                    // members that must be there, by JSON pointer
    std::vector<std::string> absent;  // JSON pointers that must not be
};

class SignalTest : public RequestSignalsTest, public ::testing::WithParamInterface<SignalCase> {};

// All three inputs are in place before the load, because the request is built from what the client
// holds at that time. A missing member reads as null through the default given to value(), so it
// shows up as a plain mismatch with its pointer rather than as an exception.
TEST_P(SignalTest, TheRequestCarriesItWhereOpenRtbPutsIt) {
    Privacy privacy;
    ClientSettings settings = client().settings();
    GetParam().set(privacy, settings);
    client().configure(settings);
    ASSERT_EQ(client().setPrivacy(privacy), "");
    client().setPersonalisedAds(GetParam().personalised);
    const json r = capture();
    for (const auto& [pointer, value] : GetParam().expected.items())
        EXPECT_EQ(r.value(json::json_pointer(pointer), json()), value) << pointer;
    // The reverse check: a key that is present with a null or empty value fails too, since
    // contains() looks only for the key.
    for (const std::string& pointer : GetParam().absent)
        EXPECT_FALSE(r.contains(json::json_pointer(pointer))) << pointer << " in " << r.dump();
}

// Shared by the three cases that limit tracking: the child-directed flag, the limit itself and the
// refusal of personalised ads. Each must set lmt to 1 and also keep the identifier out.
const std::vector<std::string> kNoDeviceId{"/device/ifa"};

// Whether GDPR applies has three states: true sends 1, false sends 0, and unset sends no key,
// which the TcfConsent case checks by giving a consent string alone. Likewise a zero total timeout
// leaves tmax out instead of sending 0. The one address setting goes to ip or ipv6 by its form,
// never to both. The last argument turns each case's name into the test's name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, SignalTest,
    ::testing::Values(
        SignalCase{"GdprApplies",
                   [](Privacy& p, ClientSettings&) { p.gdprApplies = true; },
                   true,
                   {{"/regs/gdpr", 1}, {"/device/lmt", 0}},
                   {"/user"}},
        SignalCase{"GdprDoesNotApply",
                   [](Privacy& p, ClientSettings&) { p.gdprApplies = false; },
                   true,
                   {{"/regs/gdpr", 0}},
                   {}},
        SignalCase{"TcfConsent",
                   [](Privacy& p, ClientSettings&) { p.tcfConsent = "CPxyzAAA.Bsample-_"; },
                   true,
                   {{"/user/consent", "CPxyzAAA.Bsample-_"}},
                   {"/regs/gdpr"}},
        SignalCase{"UsPrivacy",
                   [](Privacy& p, ClientSettings&) { p.usPrivacy = "1YNN"; },
                   true,
                   {{"/regs/us_privacy", "1YNN"}},
                   {}},
        SignalCase{"Gpp",
                   [](Privacy& p, ClientSettings&) {
                       p.gpp = "DBABMA~sample";
                       p.gppSectionIds = {2, 6};
                   },
                   true,
                   {{"/regs/gpp", "DBABMA~sample"}, {"/regs/gpp_sid", json::array({2, 6})}},
                   {}},
        SignalCase{"Coppa",
                   [](Privacy& p, ClientSettings&) { p.coppa = true; },
                   true,
                   {{"/regs/coppa", 1}, {"/device/lmt", 1}},
                   kNoDeviceId},
        SignalCase{"LimitAdTracking",
                   [](Privacy& p, ClientSettings&) { p.limitAdTracking = true; },
                   true,
                   {{"/device/lmt", 1}, {"/regs/coppa", 0}},
                   kNoDeviceId},
        SignalCase{"NoPersonalisedAds", [](Privacy&, ClientSettings&) {}, false, {{"/device/lmt", 1}}, kNoDeviceId},
        SignalCase{"DeviceIpGiven",
                   [](Privacy&, ClientSettings& s) { s.deviceIp = "192.0.2.7"; },
                   true,
                   {{"/device/ip", "192.0.2.7"}},
                   {"/device/ipv6"}},
        SignalCase{"DeviceIpv6Given",
                   [](Privacy&, ClientSettings& s) { s.deviceIp = "2001:db8::7"; },
                   true,
                   {{"/device/ipv6", "2001:db8::7"}},
                   {"/device/ip"}},
        SignalCase{"TestAds", [](Privacy&, ClientSettings& s) { s.testAds = true; }, true, {{"/test", 1}}, {}},
        SignalCase{"Deadline",
                   [](Privacy&, ClientSettings& s) { s.http.totalTimeout = std::chrono::milliseconds{1'500}; },
                   true,
                   {{"/tmax", 1'500}},
                   {}},
        SignalCase{"NoDeadline", [](Privacy&, ClientSettings& s) { s.http.totalTimeout = {}; }, true, {}, {"/tmax"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Searching backwards from position 0 can match only at the start, so a result of 0 means the text
// begins with the bracketed platform part and nothing stands before it.
TEST_F(RequestSignalsTest, WithoutAProductTheUserAgentIsThePlatformsOwn) {
    ClientSettings settings = client().settings();
    settings.userAgentProduct.clear();
    client().configure(settings);
    EXPECT_EQ(capture()["device"]["ua"].get<std::string>().rfind("(X11; ", 0), 0u);
}

// A refused value must change nothing: the stored privacy still equals the last good one, and the
// next request still carries 1NYN.
TEST_F(RequestSignalsTest, APrivacyChangeReachesTheNextRequestAndABadOneIsRefused) {
    EXPECT_EQ(capture()["regs"], (json{{"coppa", 0}}));
    Privacy privacy;
    privacy.usPrivacy = "1NYN";
    ASSERT_EQ(client().setPrivacy(privacy), "");
    EXPECT_EQ(capture()["regs"]["us_privacy"], "1NYN");

    // Each bad value is a copy of the good one with a single field spoiled, so the refusal can
    // only be due to that field. The first is one character too long and the second has a section
    // id of 0, below the lowest allowed.
    Privacy bad = privacy;
    bad.usPrivacy = "1YNNN";
    EXPECT_NE(client().setPrivacy(bad), "");
    bad = privacy;
    bad.gppSectionIds = {0};
    EXPECT_NE(client().setPrivacy(bad), "");
    EXPECT_EQ(client().privacy(), privacy);
    EXPECT_EQ(capture()["regs"]["us_privacy"], "1NYN");
}

// The setter switches between two complete settings, coppa with 1YYN and no coppa with 1NNN, while
// this thread loads. A request that mixed them, say coppa 1 with 1NNN, would make one side of the
// comparison true and the other false.
TEST_F(RequestSignalsTest, PrivacyMaySetFromAnyThreadWhileLoadsRun) {
    // A whole setting from the start: the first load may go before the setter thread runs.
    Privacy first;
    // This is the same pair as the setter's odd turns, coppa off with 1NNN, so a request sent
    // before the thread starts passes the same check.
    first.usPrivacy = "1NNN";
    ASSERT_EQ(client().setPrivacy(first), "");
    std::thread setter([this] {
        for (int i = 0; i < 200; ++i) {
            Privacy p;
            p.coppa = i % 2 == 0;
            p.usPrivacy = i % 2 == 0 ? "1YYN" : "1NNN";
            (void)client().setPrivacy(p);
            // Flips in a different rhythm from the privacy value, so the two setters also
            // interleave with each other and with the loads. Nothing below depends on which choice
            // a request saw.
            client().setPersonalisedAds(i % 3 != 0);
        }
    });
    for (int i = 0; i < 4; ++i) {
        const json regs = capture().value("regs", json::object());
        // Each request carries one whole setting, never half of two.
        EXPECT_EQ(regs.value("coppa", -1) == 1, regs.value("us_privacy", "") == "1YYN") << regs.dump();
        // Without this a request that had lost its privacy altogether would pass the comparison
        // above, as both sides would be false.
        EXPECT_TRUE(regs.contains("us_privacy")) << regs.dump();
    }
    // The thread uses the fixture's client, so it has to end before the fixture is torn down.
    setter.join();
}

// The load must fail through the usual handler, once and with a text that names the cause, and it
// must not leave the client's count of loads stuck above zero. The loader is driven directly, as
// there is no reply to prepare for a request that is never sent.
TEST_F(NativeAdsTest, WithoutANetworkAddressALoadFailsAsAnInvalidRequest) {
    ClientSettings settings = client().settings();
    settings.networkUrl.clear();
    client().configure(settings);
    auto loader = makeLoader();
    loader->loadAd({});
    ASSERT_TRUE(eventually([&] { return client().loadsInFlight() == 0; }));
    EXPECT_EQ(recorder.failures, std::vector<std::string>{"InvalidRequest: no ad network address is set"});
    EXPECT_TRUE(network.requests().empty());
}

TEST(BidRequestBody, TheImpIsSecureWhenTheNetworkIsReachedOverHttps) {
    struct Case {
        const char* url;
        int secure;
    };
    for (const Case& c : {Case{"https://ads.example/auction", 1}, Case{"HTTPS://ads.example/auction", 1},
                          Case{"http://ads.example/auction", 0}, Case{"http://ads.example/https://", 0}}) {
        engine::nativeads::BidRequestFacts facts;
        facts.networkUrl = c.url;
        EXPECT_EQ(json::parse(engine::nativeads::bidRequestBody(facts))["imp"][0]["secure"], c.secure) << c.url;
    }
}

// Only the maker is filled in. The other device facts keep their defaults, and the request must
// drop their keys instead of sending empty strings.
TEST(BidRequestBody, FactsThePlatformDoesNotReportAreLeftOut) {
    engine::nativeads::BidRequestFacts facts;
    facts.device.make = "Example Computers";
    const json device = json::parse(engine::nativeads::bidRequestBody(facts))["device"];
    EXPECT_EQ(device["make"], "Example Computers");
    for (const char* key : {"model", "os", "osv", "language", "ifa", "ip"}) EXPECT_FALSE(device.contains(key)) << key;
}

// ------------------------------------------------------------------ the checks of the texts

struct TextCase {
    const char* text;
    const char* error;  // the start of the error; empty: valid
};

// Runs one checker over a table. A case with an empty error has to pass with an empty result; in
// the others the result has to start with the given text, so that several cases can share one
// opening and a few can pin the full message. The texts travel as C strings and end at their first
// NUL, so a text with a NUL inside has to be checked outside this table.
void expectChecks(const std::function<std::string(std::string_view)>& check, const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        const std::string error = check(c.text);
        if (*c.error == 0) EXPECT_EQ(error, "") << "'" << c.text << "'";
        else EXPECT_EQ(error.rfind(c.error, 0), 0u) << "'" << c.text << "': " << error;
    }
}

// Valid texts have four characters: a digit from 1 to 9, then three of Y, N or a dash in capitals.
// The bad ones each break one part of that: length, version, case of letters, an unknown letter, a
// trailing space.
TEST(PrivacyTexts, UsPrivacyIsAVersionAndThreeNotices) {
    const char* bad = "the US privacy string";
    expectChecks([](std::string_view t) { return engine::nativeads::usPrivacyError(t); }, {{"1YNN", ""},
                                                                                           {"1---", ""},
                                                                                           {"9NYY", ""},
                                                                                           {"1YN-", ""},
                                                                                           {"", bad},
                                                                                           {"1YN", bad},
                                                                                           {"1YNNN", bad},
                                                                                           {"0YNN", bad},
                                                                                           {"AYNN", bad},
                                                                                           {"1ynn", bad},
                                                                                           {"1YXN", bad},
                                                                                           {"1YN ", bad}});
}

TEST(PrivacyTexts, ConsentAndGppStringsArePrintableAsciiOfBoundedLength) {
    // The longest accepted text and, below, the same with one byte more. The message for the
    // second says 4097 bytes, so the limit is 4096.
    const std::string longest(engine::nativeads::kMaxPrivacyStringLength, 'A');
    const std::string tooLong = longest + "A";
    // The length is given because a string made from the literal alone would stop at the NUL and
    // hold just the valid "CP".
    const std::string withNul("CP\0x", 4);
    // The characters ! (0x21) and ~ (0x7e) are the two ends of the accepted range; the space just
    // below and 0x7f just above are refused. Positions in the message count from 0, so the space
    // in "CP xyz" is byte 2. The two long strings are locals that outlive the call, which keeps
    // their pointers valid.
    expectChecks([](std::string_view t) { return engine::nativeads::privacyStringError("TCF consent", t); },
                 {{"CPxyz.AAA-_~", ""},
                  {"!", ""},
                  {"~", ""},
                  {longest.c_str(), ""},
                  {tooLong.c_str(), "the TCF consent string is 4097 bytes long"},
                  {"", "the TCF consent string is empty"},
                  {"CP xyz", "the TCF consent string has a character that is not printable ASCII (byte 2 is 0x20)"},
                  {"CP\txyz", "the TCF consent string has a character"},
                  {"CP\x7fxyz", "the TCF consent string has a character"},
                  {"CP\xc3\xa9", "the TCF consent string has a character"}});
    // Passed as a std::string, so the view covers all four bytes and the checker does see the NUL.
    EXPECT_NE(engine::nativeads::privacyStringError("GPP", withNul), "");
}

TEST(PrivacyTexts, GppSectionsAreCommaSeparatedSmallNumbers) {
    struct Case {
        const char* text;
        std::vector<int> ids;
        const char* error;
    };
    // Builds a list of exactly the allowed number of sections and, from it, one with a single
    // section more. Every entry is the same id, so the accepted list also shows that repeats are
    // allowed.
    std::string max = "1";
    for (std::size_t i = 1; i < engine::nativeads::kMaxGppSections; ++i) max += ",1";
    const std::string tooMany = max + ",1";
    const char* notId = "the GPP section list";
    // Ids run from 1 to 255, so 0 and 256 are the nearest values outside. Signs, spaces, other
    // separators and empty items are refused even where a lenient number parser would take them,
    // and 99999999999 does not fit a 32-bit int.
    for (const Case& c : {Case{"2", {2}, ""}, Case{"2,6,7", {2, 6, 7}, ""}, Case{"255", {255}, ""}, Case{"", {}, notId},
                          Case{"0", {}, notId}, Case{"256", {}, notId}, Case{"-2", {}, notId}, Case{"+2", {}, notId},
                          Case{"2,", {}, notId}, Case{",2", {}, notId}, Case{"2,,6", {}, notId},
                          Case{"2 ,6", {}, notId}, Case{"2;6", {}, notId}, Case{"x", {}, notId},
                          Case{"99999999999", {}, notId}, Case{tooMany.c_str(), {}, "the GPP section list"}}) {
        const auto parsed = engine::nativeads::parseGppSectionIds(c.text);
        // A refused list yields no ids at all, not those read before the bad one: "2," and "2,,6"
        // both begin with a good 2.
        EXPECT_EQ(parsed.ids, c.ids) << c.text;
        if (*c.error == 0) EXPECT_EQ(parsed.error, "") << c.text;
        else EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.text << ": " << parsed.error;
    }
    EXPECT_EQ(engine::nativeads::parseGppSectionIds(max).ids.size(), engine::nativeads::kMaxGppSections);
    EXPECT_NE(engine::nativeads::parseGppSectionIds(tooMany).error.find("more than 32"), std::string::npos);
}

TEST(PrivacyTexts, AWholeValueIsCheckedFieldByField) {
    // A value with nothing set is valid, because a field that was never given is not checked,
    // although an empty consent string that is given counts as an error.
    EXPECT_EQ(engine::nativeads::privacyError({}), "");
    Privacy p;
    p.gdprApplies = true;
    p.tcfConsent = "CPxyz";
    p.usPrivacy = "1YNN";
    p.gpp = "DBABMA";
    p.gppSectionIds = {2, 255};
    EXPECT_EQ(engine::nativeads::privacyError(p), "");
    // Works on a fresh copy of the valid value every time, so each change is judged alone and no
    // earlier one can cause the refusal.
    auto broken = [&](auto change) {
        Privacy q = p;
        change(q);
        return engine::nativeads::privacyError(q);
    };
    EXPECT_NE(broken([](Privacy& q) { q.tcfConsent = "a b"; }), "");
    EXPECT_NE(broken([](Privacy& q) { q.usPrivacy = "YNN1"; }), "");
    EXPECT_NE(broken([](Privacy& q) { q.gpp = "\n"; }), "");
    EXPECT_NE(broken([](Privacy& q) { q.gppSectionIds = {256}; }), "");
    // All 33 ids are valid by themselves, so only their number, one above the limit of 32, can be
    // at fault.
    EXPECT_NE(broken([](Privacy& q) { q.gppSectionIds.assign(33, 2); }), "");
}

}  // namespace
}  // namespace nativetest
