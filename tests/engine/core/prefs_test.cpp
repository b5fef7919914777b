#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/engine.hpp"

namespace fs = std::filesystem;

namespace {

class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("racer-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = dir / "nested" / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

TEST_F(PrefsFile, ValuesSurviveAReopen) {
    {
        engine::Prefs p(file);
        p.setString("NameCollected", "Ada");
        p.setInt("MinSave", 1);
        p.setFloat("RawTime", 63.25f);
        p.setFloat("MilliSave", 4.0f);  // a whole float stays a float
    }
    engine::Prefs again(file);
    EXPECT_EQ(again.getString("NameCollected"), "Ada");
    EXPECT_EQ(again.getInt("MinSave"), 1);
    EXPECT_FLOAT_EQ(again.getFloat("RawTime"), 63.25f);
    EXPECT_FLOAT_EQ(again.getFloat("MilliSave"), 4.0f);
    EXPECT_TRUE(again.hasKey("MinSave"));
}

TEST_F(PrefsFile, MissingOrMistypedKeysReadEmpty) {
    engine::Prefs p(file);
    p.setString("name", "x");
    EXPECT_EQ(p.getString("absent"), "");
    EXPECT_EQ(p.getInt("absent"), 0);
    EXPECT_EQ(p.getFloat("absent"), 0.0f);
    EXPECT_EQ(p.getInt("name"), 0);
    EXPECT_FALSE(p.hasKey("absent"));
    p.deleteKey("name");
    EXPECT_FALSE(engine::Prefs(file).hasKey("name"));
}

TEST_F(PrefsFile, WriteLeavesNoTemporaryAndReplacesWhole) {
    engine::Prefs p(file);
    for (int i = 0; i < 20; ++i) p.setInt(std::string("k").append(std::to_string(i)), i);
    EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"k19\": 19"), std::string::npos);
}

TEST_F(PrefsFile, DamagedFileIsSetAsideWithAWarning) {
    fs::create_directories(file.parent_path());
    for (const char* bad : {"{\"MinSave\": 1, ", "[1,2]", "{\"a\": [1]}"}) {
        std::ofstream(file) << bad;
        engine::Engine e;
        std::vector<engine::LogType> types;
        auto sub =
            e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) { types.push_back(t); });
        engine::Prefs p(file, &e.log());
        EXPECT_EQ(p.getInt("MinSave"), 0) << bad;
        EXPECT_EQ(types, std::vector<engine::LogType>{engine::LogType::Warning}) << bad;
        EXPECT_TRUE(fs::exists(fs::path(file) += ".damaged")) << bad;
        p.setInt("MinSave", 2);
        EXPECT_EQ(engine::Prefs(file).getInt("MinSave"), 2);
        fs::remove(file);
    }
}

TEST_F(PrefsFile, UnwritableLocationIsReportedNotThrown) {
    fs::create_directories(dir);
    std::ofstream(dir / "blocker") << "file, not folder";
    engine::Engine e;
    int errors = 0;
    auto sub = e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Error) ++errors;
    });
    engine::Prefs p(dir / "blocker" / "prefs.json", &e.log());
    p.setInt("x", 1);
    EXPECT_EQ(p.getInt("x"), 1);
    EXPECT_EQ(errors, 1);
}

}  // namespace

namespace {

TEST_F(PrefsFile, NonFiniteFloatsAreRefusedAndBatchesWriteOnce) {
    engine::Engine e;
    int warnings = 0;
    auto sub = e.log().subscribe([&](const std::string&, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Warning) ++warnings;
    });
    engine::Prefs p(file, &e.log());
    p.setString("NameCollected", "Ada");
    p.setFloat("RawTime", std::nanf(""));
    p.setFloat("RawTime", INFINITY);
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(engine::Prefs(file).getString("NameCollected"), "Ada");
    {
        engine::Prefs::Batch batch(p);
        p.setInt("MinSave", 1);
        p.setInt("SecSave", 2);
        EXPECT_FALSE(engine::Prefs(file).hasKey("MinSave"));  // not written yet
    }
    engine::Prefs again(file);
    EXPECT_EQ(again.getInt("MinSave"), 1);
    EXPECT_EQ(again.getInt("SecSave"), 2);
    EXPECT_EQ(warnings, 2);

    std::ofstream(file) << R"({"RawTime": 1e300})";
    engine::Prefs big(file, &e.log());
    EXPECT_EQ(big.getFloat("RawTime"), 0.0f);
    EXPECT_EQ(warnings, 3);  // set aside as damaged
}

// Sets an environment variable for its lifetime, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsDefaultFile, UsesTheVariableAndFolderItIsGiven) {
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv chosen("ENGINE_TEST_PREFS", "/tmp/chosen.json");
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"), fs::path("/tmp/chosen.json"));
    }
    ScopedEnv chosen("ENGINE_TEST_PREFS", nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"), fs::path("/data/somegame/prefs.json"));
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(engine::Prefs::defaultFile("ENGINE_TEST_PREFS", "somegame"),
              fs::path("/home/player/.local/share/somegame/prefs.json"));
}

}  // namespace
