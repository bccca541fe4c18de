/*
 * Describes the host machine as text for the engine, along with its platform, locale and network
 * state. Each answer is read afresh from environment variables, system files or uname, and nothing
 * is cached between calls. The file helpers return an empty string when a source is missing, and
 * the public functions take that as the cue for their next fallback.
 */
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "engine/device/DevicePlatform.h"
#include "engine/device/NetworkInterfaces.h"

namespace Engine::DevicePlatform {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trimmed(line);
}

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
std::string OsReleaseName() {
    std::ifstream in("/etc/os-release");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        // The size test comes first because an empty value has no front() to read. For "Debian" in
        // quotes, 8 characters, substr(1, 6) leaves the bare name.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return Trimmed(value);
    }
    return {};
}

}  // namespace

RuntimePlatform Kind() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
    return RuntimePlatform::MacOS;
#elif defined(_WIN32)
    return RuntimePlatform::Windows;
#else
    return RuntimePlatform::Linux;
#endif
}

std::string LocaleName() {
    // LANGUAGE is a priority list ("de:en"); the first entry counts.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string_view text(value);
        // Without a colon, find gives npos and substr keeps the whole text. A value such as ":en"
        // becomes empty and passes the choice to the next variable.
        text = text.substr(0, text.find(':'));
        if (text.empty()) continue;
        return std::string(text);
    }
    return {};
}

bool NetworkUsable() { return NetworkInterfaces::AnyUsable(); }

std::string Model() {
    const std::string vendor = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    const std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    // Trimming again removes the joining space when only one part was read; with neither, " "
    // becomes empty and uname decides.
    std::string model = Trimmed(vendor + " " + product);
    if (!model.empty()) return model;
    utsname names{};
    return uname(&names) == 0 ? std::string(names.machine) : std::string("PC");
}

std::string OperatingSystem() {
    utsname names{};
    const std::string kernel =
        uname(&names) == 0 ? std::string(names.sysname) + " " + names.release + " " + names.machine : "Linux";
    const std::string distribution = OsReleaseName();
    return distribution.empty() ? kernel : distribution + ", " + kernel;
}

}  // namespace Engine::DevicePlatform
