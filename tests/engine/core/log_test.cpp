// The log a player sees on stderr: each line once, and the developer's trace only at debug.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace {

using namespace platform;

// What the calls write to stderr, with no sink installed.
std::string stderrOf(void (*calls)()) {
    // Text still buffered from before has to go to the real stderr, not into the file.
    std::fflush(stderr);
    // This must be a writable array, because mkstemp puts the real file name in place of the X
    // characters.
    char name[] = "/tmp/echoband-log-XXXXXX";
    const int fd = ::mkstemp(name);
    // A second descriptor for the real stderr is the only way back once descriptor 2 points at the
    // file.
    const int saved = ::dup(2);
    ::dup2(fd, 2);
    // An empty sink makes log lines go to stderr; the sink returned is put back afterwards.
    LogSink sink = setLogSink({});
    calls();
    // Flushing must come before descriptor 2 is restored, or buffered lines would miss the file.
    std::fflush(stderr);
    setLogSink(std::move(sink));
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(name);
    return text.str();
}

TEST(Log, APlayerSeesEachLineOnceAndNoTrace) {
#ifdef ECHOBAND_UNDER_NODE
    GTEST_SKIP() << "stderr cannot be redirected under node";
#endif
    // The level is shared by the whole process, so each test that sets it restores it.
    const LogLevel before = logLevel();
    setLogLevel(LogLevel::Player);
    EXPECT_EQ(stderrOf([] {
                  for (int i = 0; i < 3; ++i) log("sound: no sound device (log test)");
                  debug("dvjhb");
                  log("progress: another line (log test)");
              }),
              "sound: no sound device (log test)\nprogress: another line (log test)\n");
    // At debug level nothing is held back as a repeat: the trace appears twice, and the sound line
    // appears again although it was already printed above.
    setLogLevel(LogLevel::Debug);
    EXPECT_EQ(stderrOf([] {
                  debug("dvjhb");
                  debug("dvjhb");
                  log("sound: no sound device (log test)");
              }),
              "dvjhb\ndvjhb\nsound: no sound device (log test)\n");
    setLogLevel(before);
}

// The level and the dropping of repeats apply to stderr only; a sink gets the trace at player
// level and both equal lines.
TEST(Log, ASinkReceivesEveryLineAtEveryLevel) {
    const LogLevel before = logLevel();
    setLogLevel(LogLevel::Player);
    std::vector<std::string> lines;
    LogSink old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    debug("dvjhb");
    log("same");
    log("same");
    setLogSink(std::move(old));
    setLogLevel(before);
    EXPECT_EQ(lines, (std::vector<std::string>{"dvjhb", "same", "same"}));
}

TEST(Log, LevelNames) {
    EXPECT_EQ(parseLogLevel("debug"), LogLevel::Debug);
    EXPECT_EQ(parseLogLevel("player"), LogLevel::Player);
    // "info" is accepted as another word for the player level. Names are case-sensitive, and an
    // unknown or empty one gives no level.
    EXPECT_EQ(parseLogLevel("info"), LogLevel::Player);
    EXPECT_EQ(parseLogLevel("DEBUG"), std::nullopt);
    EXPECT_EQ(parseLogLevel(""), std::nullopt);
}

}  // namespace
