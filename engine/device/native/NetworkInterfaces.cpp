#include "engine/device/NetworkInterfaces.h"

#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

namespace Engine::NetworkInterfaces {

namespace {

// Closes the descriptor at the end of the scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const { return _fd; }

private:
    int _fd;
};

// Any socket answers SIOCGIFFLAGS; IPv4 may be switched off, so IPv6 is the second choice.
int OpenQuerySocket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd >= 0 ? fd : ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

bool IsUsable(int socket, std::string_view name) {
    ifreq request{};
    if (name.empty() || name.size() >= sizeof request.ifr_name) return false;
    std::memcpy(request.ifr_name, name.data(), name.size());
    if (::ioctl(socket, SIOCGIFFLAGS, &request) != 0) return false;
    const unsigned flags = static_cast<unsigned short>(request.ifr_flags);
    return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

bool AnyUsableWithIpv4(int socket) {
    // The kernel lists the interfaces that have an IPv4 address; 64 cover any desktop.
    std::array<ifreq, 64> interfaces{};
    ifconf list{};
    list.ifc_len = static_cast<int>(sizeof interfaces);
    list.ifc_req = interfaces.data();
    if (::ioctl(socket, SIOCGIFCONF, &list) != 0) return false;
    const size_t count = static_cast<size_t>(list.ifc_len) / sizeof(ifreq);
    for (size_t i = 0; i < count; ++i) {
        const char* name = interfaces[i].ifr_name;
        if (IsUsable(socket, std::string_view(name, strnlen(name, IFNAMSIZ)))) return true;
    }
    return false;
}

// The last field of a line of the IPv6 list.
std::string_view NameOf(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const size_t space = line.find_last_of(" \t");
    return space == std::string_view::npos ? line : line.substr(space + 1);
}

bool ScanInet6List(int socket, int file) {
    std::array<char, 4096> buffer;
    size_t kept = 0;  // the start of a line that the last read cut off, moved to the front
    for (;;) {
        const ssize_t n = ::read(file, buffer.data() + kept, buffer.size() - kept);
        if (n < 0) return false;
        const std::string_view text(buffer.data(), kept + static_cast<size_t>(n));
        if (n == 0) return !text.empty() && IsUsable(socket, NameOf(text));  // a last line without '\n'
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
            if (IsUsable(socket, NameOf(text.substr(start, end - start)))) return true;
        kept = text.size() - start;
        if (kept == buffer.size()) kept = 0;  // no line of the list is this long: skip it
        std::memmove(buffer.data(), buffer.data() + start, kept);
    }
}

}  // namespace

bool AnyUsable() {
    const Descriptor socket(OpenQuerySocket());
    if (socket.Get() < 0) return false;
    if (AnyUsableWithIpv4(socket.Get())) return true;
    const Descriptor file(::open("/proc/net/if_inet6", O_RDONLY | O_CLOEXEC));
    return file.Get() >= 0 && ScanInet6List(socket.Get(), file.Get());
}

bool AnyUsableInInet6List(const char* path) {
    const Descriptor socket(OpenQuerySocket());
    const Descriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    return socket.Get() >= 0 && file.Get() >= 0 && ScanInet6List(socket.Get(), file.Get());
}

}  // namespace Engine::NetworkInterfaces
