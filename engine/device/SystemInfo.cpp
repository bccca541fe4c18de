#include "engine/device/SystemInfo.h"

#include <sys/utsname.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

#include "engine/core/RuntimeFacade.h"

namespace Engine {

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
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return Trimmed(value);
    }
    return {};
}

std::string NewIdentifier() {
    // Not the game's seeded random source: drawing from it would change seeded play.
    std::random_device device;
    const uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One runtime's readings (see CurrentState).
struct SystemInfoState {
    static constexpr std::string_view StateName = "the application's and the device's state";
    std::optional<std::string> Model;
    std::optional<std::string> Os;
    std::optional<std::string> Id;
    std::string Made;  // the stand-in's identifier, once made
};

SystemInfoState& State(SourceLocation where = SourceLocation::current()) {
    return CurrentState<SystemInfoState>(where);
}

}  // namespace

void SystemInfo::SetDeviceModel(std::optional<std::string> model) { State().Model = std::move(model); }
void SystemInfo::SetOperatingSystem(std::optional<std::string> text) { State().Os = std::move(text); }
void SystemInfo::SetDeviceUniqueIdentifier(std::optional<std::string> id) { State().Id = std::move(id); }

std::string SystemInfo::DeviceModel() {
    if (const auto& model = State().Model) return *model;
    const std::string vendor = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    const std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    std::string model = Trimmed(vendor + " " + product);
    if (!model.empty()) return model;
    utsname names{};
    return uname(&names) == 0 ? std::string(names.machine) : std::string("PC");
}

std::string SystemInfo::OperatingSystem() {
    if (const auto& os = State().Os) return *os;
    utsname names{};
    const std::string kernel =
        uname(&names) == 0 ? std::string(names.sysname) + " " + names.release + " " + names.machine : "Linux";
    const std::string distribution = OsReleaseName();
    return distribution.empty() ? kernel : distribution + ", " + kernel;
}

std::string SystemInfo::DeviceUniqueIdentifier() {
    SystemInfoState& state = State();
    if (state.Id) return *state.Id;
    if (state.Made.empty()) state.Made = NewIdentifier();
    return state.Made;
}

}  // namespace Engine
