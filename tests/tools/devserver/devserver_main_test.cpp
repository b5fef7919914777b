// Runs the adkit-devserver program itself and checks what it prints and serves.
#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/bidder.hpp"
#include "tools/devserver/native_network.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the server as a child process for each test, with its output on pipes, and judges it from
// outside. Most tests read the first output line to learn the port, send requests to it where
// needed, then end the program with a signal and check its exit status. Two tests instead expect
// the program to refuse its arguments and exit by itself. Reads block until the child writes or
// exits, which keeps test and program in step.
extern char** environ;

namespace {

// The program started with the given arguments, its standard output and error on pipes.
class DevServerProcess {
public:
    explicit DevServerProcess(std::vector<std::string> args) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);

        // Inserted before any pointer is taken, since inserting moves the strings that argv is
        // about to point into.
        args.insert(args.begin(), DEVSERVER_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Returns an error number and sets no errno. On failure pid_ goes back to -1, so the
        // destructor signals nothing.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copies of the write ends; while one stays open, a read never
        // sees end of output and would block after the child has gone.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }

    ~DevServerProcess() {
        // Still positive only when a test left early, for example through a failed ASSERT. SIGKILL
        // can't be caught, so the wait that reaps the child ends.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // One line of standard output without its newline; empty at end of output.
    std::string readLine() { return readLineFrom(out_); }
    std::string readError() { return readLineFrom(err_); }

    // Sends the signal and returns the exit status, or -1 when the program didn't exit normally.
    int stopWith(int signal) {
        // Needs a started child: with pid_ at -1, kill would address every process the user may
        // signal. The tests assert a port first, which a failed start can't give.
        kill(pid_, signal);
        return waitForExit();
    }

    int waitForExit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // The id is free for reuse once waited for, so the destructor must not signal it again.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::string readLineFrom(int fd) {
        std::string line;
        char c = 0;
        // Takes one byte at a time so that nothing after the newline is consumed and lost to the
        // next call.
        while (read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// Returns 0 for a line that doesn't start with the prefix, which callers refuse with ASSERT_GT. A
// line ending in ":8123" gives 8123.
int portOf(const std::string& listeningLine) {
    const std::string prefix = "adkit-devserver listening on http://127.0.0.1:";
    if (listeningLine.rfind(prefix, 0) != 0) {
        return 0;
    }
    return std::stoi(listeningLine.substr(prefix.size()));
}

TEST(DevServerProgram, ServesUntilSigterm) {
    DevServerProcess process({"--config", DEVSERVER_EXAMPLE_CONFIG, "--port", "0", "--log-requests"});
    const std::string listening = process.readLine();
    const int port = portOf(listening);
    ASSERT_GT(port, 0) << listening;

    httplib::Client client("127.0.0.1", port);
    const auto reply = client.Get(devserver::kAgentInfoPath);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // Compared whole, including the space after the path.
    EXPECT_EQ(process.readLine(), std::string("GET ") + devserver::kAgentInfoPath + " ");

    EXPECT_EQ(process.stopWith(SIGTERM), 0);
}

TEST(DevServerProgram, ServesTheBidderAtTheVerifiedEndpoint) {
    DevServerProcess process({"--config", DEVSERVER_EXAMPLE_CONFIG, "--port", "0"});
    const std::string listening = process.readLine();
    const int port = portOf(listening);
    ASSERT_GT(port, 0) << listening;

    httplib::Client client("127.0.0.1", port);
    const auto verified = client.Post(devserver::kVerifyClientPath,
                                      R"({"client_id": "demo-client", "game_id": "demo-game"})", "application/json");
    ASSERT_TRUE(verified);
    // The endpoint must carry the port really bound, not the 0 given on the command line.
    EXPECT_NE(
        verified->body.find("\"DSPEndpoints\":[\"http://127.0.0.1:" + std::to_string(port) + "/openrtb2/auction\"]"),
        std::string::npos)
        << verified->body;
    const auto bid =
        client.Post(devserver::kAuctionPath, R"({"id": "d", "imp": [{"id": "s", "banner": {"w": 728, "h": 90}}]})",
                    "application/json");
    ASSERT_TRUE(bid);
    EXPECT_EQ(bid->status, 200) << bid->body;
    EXPECT_EQ(process.stopWith(SIGTERM), 0);
}

TEST(DevServerProgram, PrintsTheNativeNetworksCountsWhenStopped) {
    DevServerProcess process({"--config", DEVSERVER_EXAMPLE_CONFIG, "--port", "0"});
    const std::string listening = process.readLine();
    const int port = portOf(listening);
    ASSERT_GT(port, 0) << listening;

    httplib::Client client("127.0.0.1", port);
    const auto bid = client.Post(devserver::kNativeAuctionPath, R"({"id": "0123456789abcdef", "imp": [{"id": "1",
        "tagid": "demo-adunit-300x250", "native": {"request": "{\"assets\": [{\"id\": 1, \"title\": {}}]}"}}]})",
                                 "application/json");
    ASSERT_TRUE(bid);
    EXPECT_EQ(bid->status, 200) << bid->body;
    // The price counts per thousand impressions, so 1.5 adds 0.0015 to the revenue; 12400 ms
    // becomes 12.4 s.
    for (const char* tracker :
         {"/native/track/impression?unit=demo-adunit-300x250&price=1.5", "/native/track/click?unit=demo-adunit-300x250",
          "/native/track/view?unit=demo-adunit-300x250&ms=12400"}) {
        const auto reply = client.Get(tracker);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 204) << tracker;
    }

    EXPECT_EQ(process.stopWith(SIGTERM), 0);
    std::vector<std::string> summary;
    // The pipe keeps what was written after the program has exited, and these few lines fit its
    // buffer, so the program isn't held up while the test waits. The empty string at end of output
    // ends the loop.
    for (std::string line = process.readLine(); !line.empty(); line = process.readLine()) {
        summary.push_back(line);
    }
    // A line per configured unit, in name order; only the one used counted anything.
    std::vector<std::string> expected;
    // Must match the units in the example configuration: adding one there needs its name here, in
    // sorted position.
    for (const char* unit : {"demo-adunit-250x250", "demo-adunit-300x250", "demo-adunit-300x600", "demo-adunit-320x480",
                             "demo-adunit-480x320", "demo-adunit-768x1024", "demo-native-nofill", "demo-native-pitwall",
                             "demo-native-screen"}) {
        expected.push_back(std::string_view(unit) == "demo-adunit-300x250"
                               ? "native demo-adunit-300x250: 1 request, 1 fill, 1 impression, 1 click, revenue 0.0015 "
                                 "USD, 12.4 s in view"
                               : fmt::format("native {}: 0 requests, 0 fills, 0 impressions, 0 clicks, revenue 0.0000 "
                                             "USD, 0.0 s in view",
                                             unit));
    }
    EXPECT_EQ(summary, expected);
}

TEST(DevServerProgram, StopsOnSigint) {
    DevServerProcess process({"--config", DEVSERVER_EXAMPLE_CONFIG, "--port", "0"});
    // Waiting for the listening line makes sure the program is up before the signal arrives. Death
    // by the signal itself would give -1, not 0.
    ASSERT_GT(portOf(process.readLine()), 0);
    EXPECT_EQ(process.stopWith(SIGINT), 0);
}

TEST(DevServerProgram, BadConfigurationFailsWithItsReason) {
    DevServerProcess process({"--config", "/nonexistent/devserver.json", "--port", "0"});
    EXPECT_EQ(process.readError(), "adkit-devserver: config: cannot open /nonexistent/devserver.json");
    EXPECT_EQ(process.waitForExit(), 1);
}

TEST(DevServerProgram, OffersNoHostOption) {
    DevServerProcess process({"--config", DEVSERVER_EXAMPLE_CONFIG, "--host", "0.0.0.0"});
    // No signal is sent, as the refusal has to end the program. Any status but 0 will do here.
    EXPECT_NE(process.waitForExit(), 0);
}

}  // namespace
