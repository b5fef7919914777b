#include "adkit/services/ad_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"

namespace {

using namespace VorsaSdkScript;

class AdServiceAddressTest : public testing::Test {
protected:
    ~AdServiceAddressTest() override { unsetenv(kAdServiceBaseUrlVariable); }
    engine::Engine engine_;
    AdServiceAddress& address = engine_.extension<AdServiceAddress>();
};

TEST_F(AdServiceAddressTest, JoinsThePathToTheBaseAddressWithoutATrailingSlash) {
    EXPECT_EQ(address.baseUrl(), kDefaultAdServiceBaseUrl);
    address.setBaseUrl("http://127.0.0.1:8000//");
    EXPECT_EQ(address.baseUrl(), "http://127.0.0.1:8000");
    EXPECT_EQ(address.url(kVerifyClientPath), "http://127.0.0.1:8000/vorsa-dashboard/public/api/v1/verify-client");
}

TEST_F(AdServiceAddressTest, EachEngineHasItsOwnAddress) {
    engine::Engine other;
    address.setBaseUrl("http://127.0.0.1:8000");
    EXPECT_EQ(other.extension<AdServiceAddress>().baseUrl(), kDefaultAdServiceBaseUrl);
    EXPECT_EQ(engine_.extension<AdServiceAddress>().baseUrl(), "http://127.0.0.1:8000");
}

TEST_F(AdServiceAddressTest, TakesTheFirstGivenOfCommandLineEnvironmentAndSettingsFile) {
    struct SourceCase {
        const char* commandLine;
        const char* environment;  // nullptr: unset
        const char* settingsFile;
        const char* chosen;
    };
    const std::vector<SourceCase> cases = {
        {"http://127.0.0.1:1", "http://127.0.0.1:2", "http://127.0.0.1:3", "http://127.0.0.1:1"},
        {"", "http://127.0.0.1:2", "http://127.0.0.1:3", "http://127.0.0.1:2"},
        {"", nullptr, "http://127.0.0.1:3", "http://127.0.0.1:3"},
        {"", "", "http://127.0.0.1:3", "http://127.0.0.1:3"},
        {"", nullptr, "", "http://127.0.0.1:8765"},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.chosen);
        if (c.environment) {
            setenv(kAdServiceBaseUrlVariable, c.environment, 1);
        } else {
            unsetenv(kAdServiceBaseUrlVariable);
        }
        address.setBaseUrl("http://127.0.0.1:9");
        address.configure(c.commandLine, c.settingsFile);
        EXPECT_EQ(address.baseUrl(), c.chosen);
    }
}

TEST(DisplayedAddress, MasksCredentialsInTheAuthorityOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://user:secret@127.0.0.1:8765", "http://user:***@127.0.0.1:8765"},
        {"https://user:se:cr@et@127.0.0.1/path?q=1", "https://user:***@127.0.0.1/path?q=1"},
        {"http://token@127.0.0.1:8765/", "http://***@127.0.0.1:8765/"},
        {"user:secret@127.0.0.1:8765", "user:***@127.0.0.1:8765"},
        {"http://127.0.0.1:8765/a@b?c=d@e#f@g", "http://127.0.0.1:8765/a@b?c=d@e#f@g"},
        {"127.0.0.1/redirect?to=http://user:pass@127.0.0.1", "127.0.0.1/redirect?to=http://user:pass@127.0.0.1"},
        {"http://127.0.0.1:8765", "http://127.0.0.1:8765"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) {
        EXPECT_EQ(displayedAddress(url), shown) << url;
    }
}

}  // namespace
