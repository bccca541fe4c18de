#pragma once
// The desktop's network reachability: whether an interface other than loopback is up and running
// with an IPv4 or IPv6 address. Read with system calls into buffers on the stack, never the heap
// (getifaddrs allocates several blocks per call): the SDK's connection monitor reads it every
// second, and a frame allocates nothing.

namespace Engine::NetworkInterfaces {

// IPv4 addresses from the kernel's interface list, then IPv6 ones from /proc/net/if_inet6.
[[nodiscard]] bool AnyUsable();

// Whether a file in the format of /proc/net/if_inet6 (one address per line, the interface's name
// last) names an interface that is up, running and not loopback. False when it cannot be read.
[[nodiscard]] bool AnyUsableInInet6List(const char* path);

}  // namespace Engine::NetworkInterfaces
