/*
 * Checks that a log capture keeps the severity and exact text of what is logged during its life,
 * and that a nested capture does not take messages away from the outer one.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

using Engine::Log;
using Engine::LogCapture;
using Engine::LogSeverity;

TEST(Log, CapturesExactTextsBySeverityAndNests) {
    LogCapture outer;
    Log::Info("first");
    {
        LogCapture inner;
        Log::Error("second");
        EXPECT_EQ(inner.Entries().size(), 1u);
        EXPECT_TRUE(inner.Contains(LogSeverity::Error, "second"));
    }
    Log::Warning("third");
    ASSERT_EQ(outer.Entries().size(), 3u);
    EXPECT_EQ(outer.Texts(LogSeverity::Info), std::vector<std::string>{"first"});
    EXPECT_EQ(outer.Count(LogSeverity::Error), 1u);
    EXPECT_FALSE(outer.Contains(LogSeverity::Info, "second"));
}
