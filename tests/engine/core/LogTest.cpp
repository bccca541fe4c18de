/*
 * Checks the two ways a log entry leaves the logger: into the captures that are alive, with its
 * text unchanged, or onto standard error as one line with control characters escaped. The second
 * is tested by sending file descriptor 2 to a temporary file while the entries are written.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using Engine::Log;
using Engine::LogCapture;
using Engine::LogSeverity;

TEST(Log, CapturesExactTextsBySeverityAndNests) {
    LogCapture outer;
    Log::Info("first");
    {
        LogCapture inner;
        Log::Error("second");
        // The inner capture sees only what is logged during its life, while the outer one also
        // receives "second".
        EXPECT_EQ(inner.Entries().size(), 1u);
        EXPECT_TRUE(inner.Contains(LogSeverity::Error, "second"));
    }
    Log::Warning("third");
    ASSERT_EQ(outer.Entries().size(), 3u);
    EXPECT_EQ(outer.Texts(LogSeverity::Info), std::vector<std::string>{"first"});
    EXPECT_EQ(outer.Count(LogSeverity::Error), 1u);
    EXPECT_FALSE(outer.Contains(LogSeverity::Info, "second"));
}

namespace {
// What Log prints on standard error while `write` runs (no capture alive, so it echoes).
template <class Write>
std::string Stderr(Write write) {
    // Text buffered earlier must go to the real standard error, not into the file.
    std::fflush(stderr);
    // The process id keeps test processes running in parallel apart.
    const std::string file = testing::TempDir() + "log-stderr-" + std::to_string(::getpid()) + ".txt";
    std::FILE* sink = std::fopen(file.c_str(), "w");
    const int saved = ::dup(2);
    ::dup2(::fileno(sink), 2);
    write();
    // Flushed before descriptor 2 is restored, or the output would miss the file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(sink);
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::remove(file.c_str());
    return text.str();
}
}  // namespace

TEST(Log, EachEntryIsOnePrintedLineWithItsControlCharactersEscaped) {
    const std::string forged = "answer: ok\r\n[error] forged line\x1b[2K\x1b]0;title\x07 caf\xc3\xa9";
    const std::string printed = Stderr([&] {
        Log::Error(forged);
        Log::Warning("plain");
    });
    EXPECT_EQ(printed,
              "[error] answer: ok\\r\\n[error] forged line\\x1b[2K\\x1b]0;title\\x07 caf\xc3\xa9\n"
              "[warning] plain\n");
    // A capture records the entry as it was written.
    LogCapture capture;
    Log::Error(forged);
    EXPECT_TRUE(capture.Contains(LogSeverity::Error, forged));
}
