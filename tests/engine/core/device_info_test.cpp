// The device's facts from a folder laid out as the system's (os-release, the firmware's names),
// the locale's language, and the user agent's platform part.

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/device_info.hpp"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope, then puts back what was there.
class ScopedVariable {
public:
    // The old value is copied into a string before the change, because setenv or unsetenv may
    // invalidate the pointer getenv returned. A null value removes the variable, while "" leaves
    // it set but empty.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Nested scopes on one variable unwind in reverse order, so each puts back the value the scope
    // around it had set.
    ~ScopedVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time when it is destroyed.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the scope; the tests pass
    // literals.
    const char* name_;
    // Empty optional means the variable was unset, which is not the same as set to "".
    std::optional<std::string> old_;
};

class DeviceFactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running side by side out of each other's
        // folders.
        root = fs::temp_directory_path() / ("racer-device-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "etc");
        fs::create_directories(root / "sys/devices/virtual/dmi/id");
        // The expected kernel facts come from the running machine, since readDeviceFacts takes
        // them from the kernel and not from root.
        ASSERT_EQ(::uname(&kernel), 0);
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. The parent folder must exist already.
    void write(const char* path, const std::string& text) { std::ofstream(root / path) << text; }

    fs::path root;
    utsname kernel{};
};

TEST_F(DeviceFactsTest, TheDistributionsVersionAndTheFirmwaresNamesAreRead) {
    // VERSION and VERSION_ID_LIKE come first to catch a match on part of a key: that would give
    // "12 (sample)" or 9 in place of 12.
    write("etc/os-release", "NAME=\"Example OS\"\nVERSION=\"12 (sample)\"\nVERSION_ID_LIKE=9\nVERSION_ID=\"12\"\n");
    write("sys/devices/virtual/dmi/id/sys_vendor", "  Example Computers Ltd.  \n");
    // The control byte is dropped and the second line ignored, which leaves "Model X-1".
    write("sys/devices/virtual/dmi/id/product_name", "Model\x01 X-1\nsecond line\n");
    const engine::DeviceFacts facts = engine::readDeviceFacts(root);
    EXPECT_EQ(facts.osName, kernel.sysname);
    EXPECT_EQ(facts.osVersion, "12");
    EXPECT_EQ(facts.architecture, kernel.machine);
    EXPECT_EQ(facts.make, "Example Computers Ltd.");
    EXPECT_EQ(facts.model, "Model X-1");
}

TEST_F(DeviceFactsTest, WithoutTheFilesTheKernelsReleaseStandsAndTheNamesAreEmpty) {
    write("etc/os-release", "NAME=Example\n");
    const engine::DeviceFacts facts = engine::readDeviceFacts(root);
    EXPECT_EQ(facts.osVersion, kernel.release);
    EXPECT_EQ(facts.make, "");
    EXPECT_EQ(facts.model, "");
    // Now the file itself is gone, not just its VERSION_ID line, and a vendor made of blanks trims
    // down to nothing.
    fs::remove(root / "etc/os-release");
    write("sys/devices/virtual/dmi/id/sys_vendor", "   \n");
    EXPECT_EQ(engine::readDeviceFacts(root).osVersion, kernel.release);
    EXPECT_EQ(engine::readDeviceFacts(root).make, "");
}

TEST_F(DeviceFactsTest, AFactIsCutToItsLongest) {
    // The quotes must come off before the cut, or the first character kept would be a quote
    // instead of a 7.
    write("etc/os-release", "VERSION_ID='" + std::string(300, '7') + "'\n");
    write("sys/devices/virtual/dmi/id/product_name", std::string(300, 'm'));
    const engine::DeviceFacts facts = engine::readDeviceFacts(root);
    EXPECT_EQ(facts.osVersion, std::string(engine::kMaxDeviceFactLength, '7'));
    EXPECT_EQ(facts.model, std::string(engine::kMaxDeviceFactLength, 'm'));
}

TEST(DeviceLanguage, TheLocalesLanguageInIso639_1) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // Upper case is lowered (EN_gb gives en). C, POSIX and an empty locale fall back to en, as do
    // language parts that are not two letters: ast, 1x and d.
    for (const Case& c :
         {Case{"de_DE.UTF-8", "de"}, Case{"fr", "fr"}, Case{"pt_BR", "pt"}, Case{"EN_gb", "en"},
          Case{"sr_RS@latin", "sr"}, Case{"ja.UTF-8", "ja"}, Case{"C", "en"}, Case{"C.UTF-8", "en"},
          Case{"POSIX", "en"}, Case{"", "en"}, Case{"ast_ES", "en"}, Case{"1x_YY", "en"}, Case{"d", "en"}})
        EXPECT_EQ(engine::localeLanguage(c.locale), c.language) << c.locale;
}

TEST(DeviceLanguage, MessagesFollowLcAllThenLcMessagesThenLang) {
    ScopedVariable all("LC_ALL", "fi_FI.UTF-8"), messages("LC_MESSAGES", "sv_SE.UTF-8"), lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(engine::messagesLocale(), "fi_FI.UTF-8");
    {
        // An empty LC_ALL counts as unset, so the answer falls through to LC_MESSAGES.
        ScopedVariable emptyAll("LC_ALL", "");
        EXPECT_EQ(engine::messagesLocale(), "sv_SE.UTF-8");
        ScopedVariable noMessages("LC_MESSAGES", nullptr);
        EXPECT_EQ(engine::messagesLocale(), "de_DE.UTF-8");
        // The language comes from the environment, so a root that does not exist does not affect
        // it.
        EXPECT_EQ(engine::readDeviceFacts("/nonexistent").language, "de");
        ScopedVariable noLang("LANG", nullptr);
        EXPECT_EQ(engine::messagesLocale(), "");
        EXPECT_EQ(engine::readDeviceFacts("/nonexistent").language, "en");
    }
}

TEST(DeviceUserAgent, ThePlatformPartNamesTheSystemAndTheMachine) {
    engine::DeviceFacts facts;
    facts.osName = "Linux";
    facts.architecture = "aarch64";
    EXPECT_EQ(engine::userAgentPlatform(facts), "(X11; Linux aarch64)");
    // Without an architecture the space before it goes too.
    facts.architecture.clear();
    EXPECT_EQ(engine::userAgentPlatform(facts), "(X11; Linux)");
}

}  // namespace
