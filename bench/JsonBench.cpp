// The SDK's JSON reader against two widely used DOM parsers on two standard documents, side by side:
//   JsonRead/Cobalt/<file>     our reader (Json::Deserialize)
//   JsonRead/RapidJson/<file>  rapidjson::Document::Parse with the default flags
//   JsonRead/Nlohmann/<file>   nlohmann::json::parse
// Every row reports bytes per second; each iteration builds the whole tree and frees it again. The
// Cobalt rows also carry "x_rapidjson" and "x_nlohmann": how many times faster than that parser
// ours ran on the same text, the peer measured right after our own loop so that both run under
// the same load of the shared machine.
//
// The documents are the shared benchmark data beside the project (PARRY_BENCH_DATA=DIR names
// another folder). A checkout without them parses a generated stand-in of the same size instead,
// labelled so, so that the group still runs (the tests run every benchmark once); its figures
// are not the documents' figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "sdk/utils/Json.h"

namespace {

std::string DataFolder() {
    const char* folder = std::getenv("PARRY_BENCH_DATA");
    return folder && *folder ? folder : PARRY_BENCH_DATA_DIR;
}

// Records of strings (with escapes), integers, decimals, booleans, nulls and nested lists, up to
// about `bytes`: what a stand-in for a missing document parses.
std::string StandIn(size_t bytes) {
    std::string text = "[";
    for (int i = 0; text.size() < bytes; ++i) {
        if (i > 0) text += ',';
        text += "{\"id\":" + std::to_string(1000003LL * i) + ",\"name\":\"user " + std::to_string(i) +
                "\",\"text\":\"a post with \\\"quotes\\\" and \\u00e9, number " + std::to_string(i) +
                "\",\"score\":" + std::to_string(i * 0.125) + ",\"tags\":[\"a\",\"b\",[" + std::to_string(i % 7) +
                "]],\"ok\":" + (i % 2 ? "true" : "false") + ",\"none\":null}";
    }
    return text + "]";
}

struct BenchDocument {
    std::string Text;
    bool StandIn = false;
};

const BenchDocument& Document(const std::string& name) {
    static std::map<std::string, BenchDocument> documents;
    auto it = documents.find(name);
    if (it == documents.end()) {
        const std::string path = DataFolder() + "/" + name;
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        BenchDocument document{text.str()};
        if (document.Text.empty()) {
            std::fprintf(stderr, "JsonRead: %s is missing; parsing a generated stand-in instead\n", path.c_str());
            document = {StandIn(name == "twitter.json" ? 631515 : 1727204), true};
        }
        it = documents.emplace(name, std::move(document)).first;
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

// The document's text; a stand-in is labelled as one.
const std::string& DocumentFor(benchmark::State& state, const std::string& name) {
    const BenchDocument& document = Document(name);
    if (document.StandIn) state.SetLabel("generated stand-in: " + name + " not found");
    return document.Text;
}

void CobaltRead(benchmark::State& state, const std::string& name) {
    const std::string* text = &DocumentFor(state, name);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) ParseCobalt(*text);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
    const double ours = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["x_rapidjson"] = SecondsPerParse(*text, ParseRapidJson, 20) / ours;
    state.counters["x_nlohmann"] = SecondsPerParse(*text, ParseNlohmann, 10) / ours;
}

void RapidJsonRead(benchmark::State& state, const std::string& name) {
    const std::string* text = &DocumentFor(state, name);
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
    const std::string* text = &DocumentFor(state, name);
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
