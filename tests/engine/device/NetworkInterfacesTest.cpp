// The desktop's reachability reading against the system's own interface list (getifaddrs), the
// IPv6 list's reader on files of that format, and that a reading allocates nothing.

#include "engine/device/NetworkInterfaces.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "tests/helpers/SanitizerAllocations.h"
#include "tests/helpers/TestFolder.h"

namespace {

namespace Interfaces = Engine::NetworkInterfaces;

// The first interface that is up, running and not loopback with an IPv4 or IPv6 address, by
// getifaddrs; empty when there is none.
std::string UsableInterfaceByGetifaddrs() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string name;
    for (const ifaddrs* entry = list; entry && name.empty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr) continue;
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        if ((family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
            !(flags & IFF_LOOPBACK))
            name = entry->ifa_name;
    }
    freeifaddrs(list);
    return name;
}

TEST(NetworkInterfaces, ReadingAgreesWithTheSystemsListAndCountsItsReads) {
    const bool expected = !UsableInterfaceByGetifaddrs().empty();
    EXPECT_EQ(Interfaces::AnyUsable(), expected);

    const Engine::Runtime runtime;  // holds the application's readings, fresh for this test
    EXPECT_EQ(Engine::Application::InternetReachability(),
              expected ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                       : Engine::NetworkReachability::NotReachable);
    EXPECT_EQ(Engine::Application::ReachabilityReads(), 1u);
    Engine::Application::SetReachability(Engine::NetworkReachability::NotReachable);
    static_cast<void>(Engine::Application::InternetReachability());
    EXPECT_EQ(Engine::Application::ReachabilityReads(), 1u) << "a fixed reading reads nothing";
}

TEST(NetworkInterfaces, Inet6ListNamesAUsableInterface) {
    const std::string usable = UsableInterfaceByGetifaddrs();
    if (usable.empty()) GTEST_SKIP() << "this machine has no usable network interface to name";
    const std::filesystem::path folder = TestHelpers::FreshTestFolder("parry-if-inet6");
    std::filesystem::create_directories(folder);
    const auto line = [](const std::string& name) {
        const size_t padding = name.size() < 16 ? 16 - name.size() : 1;  // the kernel's column of names
        return "fe800000000000000000000000000001 02 40 20 80 " + std::string(padding, ' ') + name + "\n";
    };
    std::string manyLoopbacks;  // past the reader's 4096-byte buffer, so the usable line is cut by a read
    while (manyLoopbacks.size() < 10000) manyLoopbacks += line("lo");
    struct Case {
        const char* Name;
        std::string Text;
        bool Usable;
    };
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"loopback only", line("lo"), false},
        {"an interface that does not exist", line("nosuch0"), false},
        {"usable after loopback", line("lo") + line(usable), true},
        {"usable after many lines", manyLoopbacks + line(usable), true},
        {"usable on a last line without a newline", line("lo") + line(usable).substr(0, line(usable).size() - 1), true},
        {"a name too long for an interface", line(usable + std::string(IFNAMSIZ, 'x')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::filesystem::path file = folder / "if_inet6";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.Text;
        EXPECT_EQ(Interfaces::AnyUsableInInet6List(file.c_str()), c.Usable);
    }
    EXPECT_FALSE(Interfaces::AnyUsableInInet6List((folder / "missing").c_str()));
    std::filesystem::remove_all(folder);
}

#if PARRY_COUNTS_ALLOCATIONS
TEST(NetworkInterfaces, AReadingAllocatesNothing) {
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    ASSERT_GT(TestHelpers::AllocationsIn([] { static_cast<void>(UsableInterfaceByGetifaddrs()); }), 0)
        << "the count sees the C library's own allocations";
    const Engine::Runtime runtime;
    static_cast<void>(Engine::Application::ReachabilityReads());  // the runtime's state, made before the count
    EXPECT_EQ(TestHelpers::AllocationsIn([] {
                  static_cast<void>(Interfaces::AnyUsable());
                  static_cast<void>(Engine::Application::InternetReachability());
              }),
              0);
}
#endif

}  // namespace
