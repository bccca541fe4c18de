// Child process of PreferencesCrashTest: saves generation after generation into one store
// until it is killed.
//
//   prefs_crash_writer STORE_PATH
//
// Each generation N sets k0..k49 to N and adds "extra<N>" (a 256-byte text that the test
// recomputes), then calls Save(). It resumes after the generation found in the store, so
// the store grows across kills. After its first successful save it writes "R" to standard
// output, so the parent knows kills from then on land in the save loop.

#include "engine/prefs/Preferences.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int KeyCount = 50;
// Bound on the run in case the parent never kills it.
constexpr auto MaxRunTime = std::chrono::seconds(30);

// Must match ExtraText() of PreferencesCrashTest.
std::string ExtraText(int64_t generation) {
    std::string text;
    const std::string unit = std::to_string(generation) + ":";
    while (text.size() < 256) text += unit;
    text.resize(256);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_crash_writer STORE_PATH\n");
        return 2;
    }
    Engine::Preferences prefs{std::filesystem::path(argv[1])};
    if (!prefs.IsPersistent()) return 3;

    const auto start = std::chrono::steady_clock::now();
    bool announced = false;
    for (int64_t generation = prefs.GetInt64("k0", -1) + 1; std::chrono::steady_clock::now() - start < MaxRunTime;
         ++generation) {
        for (int i = 0; i < KeyCount; ++i) prefs.SetInt64("k" + std::to_string(i), generation);
        prefs.SetString("extra" + std::to_string(generation), ExtraText(generation));
        if (!prefs.Save()) return 4;
        if (!announced) {
            announced = write(STDOUT_FILENO, "R", 1) == 1;
            if (!announced) return 5;
        }
    }
    return 0;
}
