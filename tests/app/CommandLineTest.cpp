/*
 * Calls the command-line parser in this process with lists of arguments and compares what comes
 * back. A parse result carries both an Error text, empty when the line is taken, and the Values it
 * filled in, so accepted lines are checked for an empty Error before their values are read.
 * Refused lines are checked by a telling part of their error. Tracker URLs are put through
 * TrackerUrlProblem and through the --tracker option, which have to agree, and the help text is
 * searched for the options it must mention.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using App::ParseCommandLine;

// The empty line is parsed first and its result kept to the end, so later blocks can also show
// that what they switch on is off, or unset, by default.
TEST(CommandLine, ValidLinesGiveTheirValues) {
    const auto defaults = ParseCommandLine({});
    ASSERT_EQ(defaults.Error, "");
    EXPECT_EQ(defaults.Values.Fps, 60);
    EXPECT_EQ(defaults.Values.Accuracy, 1.0f);
    // Levels, Volume and Muted are optionals: an option that was not given stays distinguishable
    // from one given with a default-looking value.
    EXPECT_FALSE(defaults.Values.Levels.has_value());
    EXPECT_FALSE(defaults.Values.SdkLog) << "the SDK is silent unless asked";
    EXPECT_FALSE(defaults.Values.Volume.has_value()) << "the stored sound settings stay unless given";
    EXPECT_FALSE(defaults.Values.Muted.has_value());
    EXPECT_EQ(defaults.Values.SoakReport, 0);

    // The value of --data-dir starts with "./" because a bare value starting with "--" is refused
    // as a forgotten argument. The file given to --ca-bundle is JSON, not PEM: parsing takes a
    // file it can read and leaves its content unjudged.
    const auto headless = ParseCommandLine({"--headless", "--autoplay", "--accuracy", "0.25", "--levels", "3", "--seed",
                                            "7", "--fps", "30", "--data-dir", "./--odd", "--sdk-log", "--frame-stats",
                                            "--ca-bundle", PARRY_ASSETS_DIR "/Config/Sdk.json"});
    ASSERT_EQ(headless.Error, "");
    EXPECT_TRUE(headless.Values.Headless);
    EXPECT_TRUE(headless.Values.Autoplay);
    // 0.25 has an exact binary form, so comparing floats with == holds here without a tolerance.
    EXPECT_EQ(headless.Values.Accuracy, 0.25f);
    EXPECT_EQ(headless.Values.Levels, 3);
    EXPECT_EQ(headless.Values.Seed, 7u);
    EXPECT_EQ(headless.Values.Fps, 30);
    EXPECT_TRUE(headless.Values.SdkLog);
    EXPECT_TRUE(headless.Values.FrameStats);
    EXPECT_EQ(headless.Values.CaBundle, PARRY_ASSETS_DIR "/Config/Sdk.json");
    EXPECT_EQ(headless.Values.DataDir, "./--odd") << "a folder starting with -- can still be named";

    // A screenshot without --frames gets 60 frames. It also makes --fps acceptable in a run that
    // is not headless, and the lowest rate itself is still in range.
    const auto screenshot = ParseCommandLine({"--screenshot", "shot.png", "--fps", std::to_string(App::MinFps)});
    ASSERT_EQ(screenshot.Error, "");
    EXPECT_EQ(screenshot.Values.Frames, 60);
    EXPECT_EQ(screenshot.Values.Fps, App::MinFps);
    // The highest rate is in range too. With the refused 9 and 1001 of the next test this pins
    // both ends of 10 to 1000.
    EXPECT_EQ(ParseCommandLine({"--headless", "--fps", std::to_string(App::MaxFps)}).Error, "");

    // The camera test goes together with a screenshot and a drawn cursor, since all three need a
    // window; the refused lines below pair it with --headless and --levels instead.
    const auto cameraTest = ParseCommandLine({"--camera-test", "--screenshot", "cam.png", "--fake-cursor"});
    ASSERT_EQ(cameraTest.Error, "");
    EXPECT_TRUE(cameraTest.Values.CameraTest);
    EXPECT_TRUE(cameraTest.Values.FakeCursor);
    EXPECT_FALSE(defaults.Values.CameraTest || defaults.Values.FakeCursor);
    // Muted is an optional, and an empty optional does not equal false, so the check on it below
    // needs --unmute to have stored a value rather than merely cleared one.
    const auto sound = ParseCommandLine({"--volume", "0.4", "--mute", "--unmute"});
    ASSERT_EQ(sound.Error, "");
    EXPECT_EQ(sound.Values.Volume, 0.4f);
    EXPECT_EQ(sound.Values.Muted, false) << "the last of --mute and --unmute counts";
    // An explicit --msaa 0 has to stay apart from no --msaa at all, which is why the unset value
    // is -1 and not 0.
    const auto measured = ParseCommandLine({"--render-bench", "600", "--autoplay", "--msaa", "0"});
    ASSERT_EQ(measured.Error, "");
    EXPECT_EQ(measured.Values.RenderBench, 600);
    EXPECT_EQ(measured.Values.Msaa, 0);
    EXPECT_EQ(defaults.Values.Msaa, -1);
    EXPECT_EQ(defaults.Values.RenderBench, 0);
    // --soak-report is taken only next to --headless; the same option alone is among the refused
    // lines.
    EXPECT_EQ(ParseCommandLine({"--headless", "--soak-report", "25"}).Values.SoakReport, 25);
}

// Each line must be refused with a message that names the option and the rule it broke, so that
// the user can correct it without opening the help.
TEST(CommandLine, BadLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> Args;
        // A part of the error, not the whole: a case may quote just the words that tell its reason
        // from the others.
        const char* Expected;
    };
    // Conflicting options appear in both orders because the refusal must not depend on which came
    // first. "nan" needs its own cases: it compares false with both 0 and 1, so a check that only
    // asks whether a value is below 0 or above 1 would let it pass.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--accuracy", "nan"}, "--accuracy must be a number from 0 to 1, not \"nan\""},
        {{"--accuracy", "-nan"}, "--accuracy must be a number from 0 to 1"},
        {{"--accuracy", "inf"}, "--accuracy must be a number from 0 to 1"},
        {{"--accuracy", "1.5"}, "--accuracy must be a number from 0 to 1"},
        {{"--headless", "--screenshot", "shot.png"}, "--screenshot renders in a window and cannot go with --headless"},
        {{"--screenshot", "shot.png", "--headless"}, "cannot go with --headless"},
        {{"--data-dir", "--headless"}, "--data-dir needs a folder after it, not the option \"--headless\""},
        {{"--levels", "--autoplay"}, "--levels needs a count of levels after it, not the option \"--autoplay\""},
        {{"--tracker", "-h"}, "not the option \"-h\""},
        {{"--levels"}, "--levels needs a count of levels after it"},
        {{"--levels", "0"}, "--levels must be a whole number of at least 1"},
        {{"--seed", "-1"}, "--seed must be a whole number of 0 or more"},
        {{"--headless", "--fps", "0"}, "--fps must be a whole number from 10 to 1000, not \"0\""},
        {{"--headless", "--fps", "9"}, "--fps must be a whole number from 10 to 1000"},
        {{"--headless", "--fps", "1001"}, "--fps must be a whole number from 10 to 1000"},
        {{"--headless", "--fps", "59.9"}, "--fps must be a whole number"},
        {{"--fps", "30"}, "--fps sets the fixed frame step of --headless runs and --screenshot renders"},
        {{"--frames", "5"}, "--frames goes with --screenshot FILE"},
        {{"--camera-test", "--headless"}, "--camera-test shows a scene in a window, with nothing to play"},
        {{"--levels", "2", "--camera-test"}, "--camera-test shows a scene in a window"},
        {{"--headless", "--fake-cursor"}, "--fake-cursor draws a cursor in the window and cannot go with --headless"},
        {{"--msaa", "3"}, "--msaa must be 0, 2 or 4 samples, not \"3\""},
        {{"--headless", "--msaa", "2"}, "a --headless run draws none"},
        {{"--render-bench", "0"}, "--render-bench must be a whole number of at least 1, not \"0\""},
        {{"--headless", "--render-bench", "10"}, "--render-bench measures a game window"},
        {{"--screenshot", "a.png", "--render-bench", "10"}, "cannot go with --headless or --screenshot"},
        {{"--frame-stats"}, "--frame-stats measures the frames of a --headless run; add --headless"},
        {{"--ca-bundle", "/nonexistent/ca.pem"}, "--ca-bundle: cannot read the file \"/nonexistent/ca.pem\""},
        {{"--ca-bundle"}, "--ca-bundle needs a PEM file of certificate authorities after it"},
        {{"--headless", "--soak-report", "0"}, "--soak-report must be a whole number of at least 1, not \"0\""},
        {{"--soak-report", "5"}, "--soak-report goes with --headless"},
        {{"--tracker", "ftp://host"}, "--tracker must be an http:// or https:// URL"},
        {{"--volume", "1.5"}, "--volume must be a number from 0 to 1, not \"1.5\""},
        {{"--volume", "nan"}, "--volume must be a number from 0 to 1"},
        {{"--volume"}, "--volume needs a number from 0 to 1 after it"},
    };
    for (const Case& c : cases) {
        // The arguments joined by spaces, shown with a failure to tell which case it was.
        std::string line;
        for (const auto& a : c.Args) line += a + " ";
        SCOPED_TRACE(line);
        const std::string error = ParseCommandLine(c.Args).Error;
        // A line that was wrongly accepted has an empty Error, in which no expected text can be
        // found, so it fails here as well.
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    }
}

// The URL rules are checked twice per case: as the bare reason from TrackerUrlProblem and as the
// full error of --tracker built around that reason.
TEST(CommandLine, TrackerUrlsNeedASchemeAHostAndAtMostAPortAndAPath) {
    const struct {
        const char* Url;
        const char* Why;  // "" when the URL is taken
    } cases[] = {
        {"http://127.0.0.1:8080", ""},
        {"https://tracker.example.com", ""},
        {"https://tracker.example.com/api/v2/", ""},
        {"http://localhost:1", ""},
        {"http://[::1]:65535/gm", ""},
        {"https://", "it has no host"},
        {"http://", "it has no host"},
        {"http:///initialize", "it has no host"},
        {"http://:8080", "it has no host"},
        {"http:// 127.0.0.1", "its host may not hold spaces or control characters"},
        {"http://127.0.0.1\t", "its host may not hold spaces or control characters"},
        {"http://trac\x1b[2Jker", "its host may not hold spaces or control characters"},
        {"http://user@host", "its host \"user@host\" is not a host name or an address"},
        {"http://host:0", "its port must be a whole number from 1 to 65535, not \"0\""},
        {"http://host:65536", "its port must be a whole number from 1 to 65535"},
        {"http://host:", "its port must be a whole number from 1 to 65535, not \"\""},
        {"http://host:80x", "its port must be a whole number from 1 to 65535"},
        {"http://[::1", "its IPv6 address has no closing \"]\""},
        {"http://[::1]x", "only a port may follow its IPv6 address"},
        {"http://[zz]:80", "is not an IPv6 address"},
        {"http://host/a b", "its path may not hold spaces or control characters"},
        {"http://host/\r\n[error] forged", "its path may not hold spaces or control characters"},
        {"http://host/?debug=1", "a base URL takes no query or fragment"},
        {"HTTP://host", "it starts with neither"},
        {"ftp://host", "it starts with neither"},
        {"127.0.0.1:8080", "it starts with neither"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        // Only the reason, without the option's name; empty when the URL is fine.
        const std::string why = App::TrackerUrlProblem(c.Url);
        const auto parsed = ParseCommandLine({"--tracker", c.Url});
        // The first character of Why is the terminator exactly when the text is empty, which marks
        // a URL that must be accepted and stored unchanged.
        if (!*c.Why) {
            EXPECT_EQ(why, "");
            EXPECT_EQ(parsed.Error, "");
            EXPECT_EQ(parsed.Values.TrackerUrl, c.Url);
            continue;
        }
        EXPECT_NE(why.find(c.Why), std::string::npos) << why;
        // Searching backwards from position 0 can match only at the start, so this asks for a
        // prefix.
        EXPECT_EQ(parsed.Error.rfind("--tracker must be an http:// or https:// URL with a host", 0), 0u)
            << parsed.Error;
        // The option's error must end in the very same reason, so the two cannot drift apart.
        EXPECT_TRUE(parsed.Error.ends_with(": " + why)) << parsed.Error;
        EXPECT_EQ(parsed.Error.find_first_of("\t\r\n\x1b"), std::string::npos) << "quoted escaped: " << parsed.Error;
    }
}

// Names are searched together with their placeholders, so renaming either one in the help shows
// up. PARRY_ASSETS is the environment variable that points the game at its assets, not an option.
TEST(CommandLine, HelpListsEveryOption) {
    const std::string help = App::HelpText();
    for (const char* option :
         {"--headless",       "--autoplay",        "--accuracy P", "--levels N",  "--seed S",         "--data-dir DIR",
          "--tracker URL",    "--screenshot FILE", "--frames K",   "--fps N",     "--render-bench N", "--msaa N",
          "--camera-test",    "--fake-cursor",     "--volume V",   "--mute",      "--unmute",         "--frame-stats",
          "--ca-bundle FILE", "--soak-report N",   "--help",       "PARRY_ASSETS"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
