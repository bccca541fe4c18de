// What the network costs a frame: HttpClient::Poll() once per frame with N form posts in flight
// to a loopback server that accepts the connections and never answers (a tracker that hangs), so
// every request stays open for the whole run.
//
// Counters: poll_us, the mean time of one Poll() (one frame's share of the network); max_poll_us,
// the slowest Poll() seen, which shows that no frame waits on a request; in_flight, the requests
// still open when timing ended (all N: none finished or failed during the run).
//
// Run: parry_bench --benchmark_filter=HttpPoll --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/HttpForm.h"

namespace {

using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 that never accepts: the kernel completes the connections in
// its backlog and takes the request bytes, so the client sees a server that does not answer.
class SilentServer {
public:
    SilentServer() {
        _socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_socket, 512) != 0 || ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1 for the HTTP benchmark");
        _port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(_port) + "/tracker/initialize";
    }

private:
    int _socket = -1;
    int _port = 0;
};

void HttpPoll(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    SilentServer server;
    Engine::HttpClient client;
    Engine::HttpForm form;
    form.AddField("gameId", 42).AddField("deviceId", "0123456789abcdef").AddField("lang", "English");
    std::vector<Engine::HttpRequest> requests;
    requests.reserve(static_cast<size_t>(inFlight));
    for (int i = 0; i < inFlight; ++i)
        requests.push_back(
            client.Post(server.Url(), form, {.TimeoutSeconds = 600.0}, [](const Engine::HttpResponse&) {}));
    // Let every connection open and send its request before timing.
    for (int frame = 0; frame < 50; ++frame) client.Poll();

    double total = 0.0, slowest = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        client.Poll();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        total += us;
        slowest = std::max(slowest, us);
        ++frames;
    }
    const auto open =
        std::count_if(requests.begin(), requests.end(), [](const Engine::HttpRequest& r) { return !r.IsDone(); });
    state.counters["poll_us"] = total / static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["max_poll_us"] = slowest;
    state.counters["in_flight"] = static_cast<double>(open);
}

}  // namespace

BENCHMARK(HttpPoll)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Iterations(2000)->Unit(benchmark::kMicrosecond);
