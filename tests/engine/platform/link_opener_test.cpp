// The desktop's link opener: `xdg-open` found on the PATH, given the link as its one argument.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/link_opener.hpp"

namespace {

// A PATH of one directory holding an `xdg-open` of the test's own, put back when done.
class DesktopLinkOpenerTest : public ::testing::Test {
protected:
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("link-opener-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const std::filesystem::path received = dir / "received";
    std::string savedPath;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        std::filesystem::remove_all(dir);
    }

    // An opener that writes its arguments, one a line, to `received` and exits with `status`.
    void handler(int status) const {
        const auto file = dir / "xdg-open";
        std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << received.string() << "'\nexit " << status
                            << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    std::string receivedText() const {
        std::ifstream in(received);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(DesktopLinkOpenerTest, GivesTheLinkAsItsOneArgumentUntouched) {
    handler(0);
    // Spaces, quotes and a command in it stay one argument: no shell reads it.
    const std::string url = "https://example.com/a b?x='1'&y=$(touch pwned);z";
    engine::platform::DesktopLinkOpener opener;
    EXPECT_TRUE(opener.open(url));
    EXPECT_EQ(receivedText(), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST_F(DesktopLinkOpenerTest, FailsWhenTheHandlerFailsOrIsMissing) {
    engine::platform::DesktopLinkOpener opener;
    EXPECT_FALSE(opener.open("https://example.com/"));
    handler(3);
    EXPECT_FALSE(opener.open("https://example.com/"));
    EXPECT_EQ(receivedText(), "https://example.com/\n");
}

}  // namespace
