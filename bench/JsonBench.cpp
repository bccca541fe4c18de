// The SDK's JSON reader against two widely used DOM parsers on two standard documents, side by side:
//   JsonRead/Cobalt/<file>     our reader (Json::Deserialize)
//   JsonRead/RapidJson/<file>  rapidjson::Document::Parse with the default flags
//   JsonRead/Nlohmann/<file>   nlohmann::json::parse
// Every row reports bytes per second; each iteration builds the whole tree and frees it again. The
// Cobalt rows also carry "x_rapidjson" and "x_nlohmann": how many times faster than that parser
// ours ran on the same text, the peer measured right after our own loop so that both run under
// the same load of the shared machine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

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

void ParseCobalt(const std::string& text) {
    CobaltUtils::JsonValue value = CobaltUtils::Json::Deserialize(text);
    benchmark::DoNotOptimize(value);
}

void ParseRapidJson(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    benchmark::DoNotOptimize(document);
}

void ParseNlohmann(const std::string& text) {
    nlohmann::json value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
}

// Seconds per parse, after one parse to warm the caches and the allocator.
template <class Parse>
double SecondsPerParse(const std::string& text, Parse parse, int rounds) {
    parse(text);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) parse(text);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / rounds;
}

const std::string* DocumentOrSkip(benchmark::State& state, const std::string& name) {
    const std::string& text = Document(name);
    if (text.empty()) {
        state.SkipWithError(("missing benchmark document " + name + " in " PARRY_BENCH_DATA_DIR).c_str());
        return nullptr;
    }
    return &text;
}

void CobaltRead(benchmark::State& state, const std::string& name) {
    const std::string* text = DocumentOrSkip(state, name);
    if (!text) return;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) ParseCobalt(*text);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
    const double ours = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["x_rapidjson"] = SecondsPerParse(*text, ParseRapidJson, 20) / ours;
    state.counters["x_nlohmann"] = SecondsPerParse(*text, ParseNlohmann, 10) / ours;
}

void RapidJsonRead(benchmark::State& state, const std::string& name) {
    const std::string* text = DocumentOrSkip(state, name);
    if (!text) return;
    {
        rapidjson::Document check;
        check.Parse(text->c_str());
        if (check.HasParseError()) {
            state.SkipWithError(("RapidJSON rejects " + name).c_str());
            return;
        }
    }
    for (auto _ : state) ParseRapidJson(*text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

void NlohmannRead(benchmark::State& state, const std::string& name) {
    const std::string* text = DocumentOrSkip(state, name);
    if (!text) return;
    for (auto _ : state) ParseNlohmann(*text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

BENCHMARK_CAPTURE(CobaltRead, twitter, std::string("twitter.json"))
    ->Name("JsonRead/Cobalt/twitter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonRead, twitter, std::string("twitter.json"))
    ->Name("JsonRead/RapidJson/twitter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NlohmannRead, twitter, std::string("twitter.json"))
    ->Name("JsonRead/Nlohmann/twitter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CobaltRead, citm_catalog, std::string("citm_catalog.json"))
    ->Name("JsonRead/Cobalt/citm_catalog")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonRead, citm_catalog, std::string("citm_catalog.json"))
    ->Name("JsonRead/RapidJson/citm_catalog")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NlohmannRead, citm_catalog, std::string("citm_catalog.json"))
    ->Name("JsonRead/Nlohmann/citm_catalog")
    ->Unit(benchmark::kMillisecond);

}  // namespace
