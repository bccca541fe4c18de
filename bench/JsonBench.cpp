// The SDK's JSON reader against nlohmann::json on two standard documents, side by side:
//   JsonRead/Cobalt/<file>    our reader (Json::Deserialize)
//   JsonRead/Nlohmann/<file>  nlohmann::json::parse
// Both report bytes per second; the Cobalt rows also carry "x_nlohmann", how many times faster
// than nlohmann::json::parse they ran on the same text in the same process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/utils/Json.h"

namespace {

const std::string& Document(const std::string& name) {
    static std::map<std::string, std::string> documents;
    auto it = documents.find(name);
    if (it == documents.end()) {
        std::ifstream file(std::string(PARRY_BENCH_DATA_DIR) + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        it = documents.emplace(name, text.str()).first;
    }
    return it->second;
}

// Seconds per nlohmann parse of the text, measured right after our own loop so that both
// run under the same conditions.
double NlohmannSecondsPerParse(const std::string& text) {
    constexpr int Rounds = 10;
    nlohmann::json warmUp = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(warmUp);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / Rounds;
}

void CobaltRead(benchmark::State& state, const std::string& name) {
    const std::string& text = Document(name);
    if (text.empty()) {
        state.SkipWithError(("missing benchmark document " + name).c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CobaltUtils::JsonValue value = CobaltUtils::Json::Deserialize(text);
        benchmark::DoNotOptimize(value);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    const double ours = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["x_nlohmann"] = NlohmannSecondsPerParse(text) / ours;
}

void NlohmannRead(benchmark::State& state, const std::string& name) {
    const std::string& text = Document(name);
    if (text.empty()) {
        state.SkipWithError(("missing benchmark document " + name).c_str());
        return;
    }
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(CobaltRead, twitter, std::string("twitter.json"))->Name("JsonRead/Cobalt/twitter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NlohmannRead, twitter, std::string("twitter.json"))->Name("JsonRead/Nlohmann/twitter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CobaltRead, citm_catalog, std::string("citm_catalog.json"))->Name("JsonRead/Cobalt/citm_catalog")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NlohmannRead, citm_catalog, std::string("citm_catalog.json"))->Name("JsonRead/Nlohmann/citm_catalog")->Unit(benchmark::kMillisecond);

}  // namespace

