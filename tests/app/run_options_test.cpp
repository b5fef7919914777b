// The program's privacy and test-ads options: what each sets, and the texts refused with their reason.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "run_options.hpp"

namespace {

using engine::nativeads::Privacy;

// Runs the option parser on made-up command lines and checks what it leaves behind. Both tests
// walk a table and pass each row to parse(), which gathers the returned status, the filled options
// and the error text into one value. An empty status counts as acceptance and a non-zero one as
// refusal. Accepted rows are compared with a whole Privacy built by hand, so an option that also
// disturbs another signal fails; refused rows need only contain a fragment of the message.
struct Parsed {
    std::optional<int> status;
    RunOptions options;
    std::string errors;  // what the parser printed to standard error
};

Parsed parse(std::vector<std::string> args) {
    // The list is the function's own copy, so the program name added as argv[0] never reaches the
    // caller's table: {"--gdpr", "1"} is parsed with argc 3.
    args.insert(args.begin(), "racer");
    std::vector<char*> argv;
    // These pointers look into the strings of args, so the insert has to come first; changing the
    // vector later could leave them dangling.
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    ::testing::internal::CaptureStderr();
    p.status = parseRunOptions(static_cast<int>(argv.size()), argv.data(), p.options);
    // Reading the text also ends the capture, which must happen before the next call starts
    // another.
    p.errors = ::testing::internal::GetCapturedStderr();
    return p;
}

struct OptionCase {
    std::vector<std::string> args;
    std::function<void(Privacy&)> expected;  // from an empty Privacy
    bool testAds = false;
};

TEST(RunOptions, EachPrivacyOptionSetsItsSignal) {
    const std::vector<OptionCase> cases{
        {{}, [](Privacy&) {}},
        {{"--gdpr", "1"}, [](Privacy& p) { p.gdprApplies = true; }},
        {{"--gdpr", "0"}, [](Privacy& p) { p.gdprApplies = false; }},
        {{"--gdpr-consent", "CPsample.Consent-_"}, [](Privacy& p) { p.tcfConsent = "CPsample.Consent-_"; }},
        {{"--us-privacy", "1YN-"}, [](Privacy& p) { p.usPrivacy = "1YN-"; }},
        {{"--gpp", "DBABMA~sample"}, [](Privacy& p) { p.gpp = "DBABMA~sample"; }},
        {{"--gpp-sid", "2,6"},
         [](Privacy& p) {
             p.gppSectionIds = {2, 6};
         }},
        {{"--gpp-sid", "7"}, [](Privacy& p) { p.gppSectionIds = {7}; }},
        {{"--coppa"}, [](Privacy& p) { p.coppa = true; }},
        {{"--limit-ad-tracking"}, [](Privacy& p) { p.limitAdTracking = true; }},
        {{"--test-ads"}, [](Privacy&) {}, true},
        {{"--gdpr", "1", "--gdpr-consent", "CPx", "--coppa", "--test-ads"},
         [](Privacy& p) {
             p.gdprApplies = true;
             p.tcfConsent = "CPx";
             p.coppa = true;
         },
         true},
    };
    for (const OptionCase& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const Parsed p = parse(c.args);
        // A refused row ends the whole test here, since its options would not be worth comparing.
        ASSERT_EQ(p.status, std::nullopt) << shown << ": " << p.errors;
        Privacy expected;
        // Applied to a default Privacy, so signals the row does not mention are expected to keep
        // their defaults.
        c.expected(expected);
        EXPECT_EQ(p.options.privacy, expected) << shown;
        EXPECT_EQ(p.options.testAds, c.testAds) << shown;
    }
}

TEST(RunOptions, ABadPrivacyTextIsAUsageErrorThatSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases{
        {{"--gdpr", "2"}, "--gdpr: 2 not in {0,1}"},
        {{"--gdpr", "yes"}, "--gdpr: yes not in {0,1}"},
        {{"--gdpr-consent", "CP sample"}, "--gdpr-consent: the TCF consent string has a character that is not"},
        {{"--gdpr-consent", ""}, "--gdpr-consent: the TCF consent string is empty"},
        {{"--gdpr-consent", std::string(5000, 'C')}, "the TCF consent string is 5000 bytes long, past the 4096"},
        {{"--us-privacy", "1YNNN"}, "--us-privacy: the US privacy string '1YNNN' is not"},
        {{"--us-privacy", "YNN"}, "--us-privacy: the US privacy string 'YNN' is not"},
        {{"--gpp", "DBA\tBMA"}, "--gpp: the GPP string has a character that is not printable ASCII"},
        {{"--gpp-sid", "2,x"}, "--gpp-sid: the GPP section list '2,x' has 'x' where a section id from 1 to 255"},
        {{"--gpp-sid", "0"}, "--gpp-sid: the GPP section list '0' has '0'"},
        {{"--gpp-sid", ""}, "--gpp-sid: the GPP section list '' has ''"},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the 5000-byte consent row does not flood a failure message.
        const std::string shown = ::testing::PrintToString(c.args).substr(0, 80);
        const Parsed p = parse(c.args);
        ASSERT_TRUE(p.status.has_value()) << shown;
        // Status 0 would also be a value, but it would report success for a refused text.
        EXPECT_NE(*p.status, 0) << shown;
        EXPECT_NE(p.errors.find(c.message), std::string::npos) << shown << ": " << p.errors;
    }
}

}  // namespace
