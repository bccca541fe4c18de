#include "engine/assets/Resources.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "engine/assets/ContentJson.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
std::filesystem::path& RootPath() {
    static std::filesystem::path root = [] {
        // A variable that is set but empty counts as unset.
        if (const char* env = std::getenv("PARRY_ASSETS"); env && *env) return std::filesystem::path(env);
#ifdef PARRY_ASSETS_DIR
        return std::filesystem::path(PARRY_ASSETS_DIR);
#else
        return std::filesystem::path("assets");
#endif
    }();
    return root;
}
std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>>& JsonCache() {
    static std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> cache;
    return cache;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    RootPath() = std::move(root);
    // Cache keys are names, not full paths, so documents from the old root would otherwise answer
    // for the new one.
    ClearCache();
}

const std::filesystem::path& Resources::Root() { return RootPath(); }

namespace {
// The file a missing asset would be. Names come from content: the part of the path that is not
// the assets folder's is quoted as an excerpt.
std::string MissingFile(std::string_view name) {
    std::string file(name);
    if (!std::filesystem::path(file).has_extension()) file += ".json";
    return EscapeControl((Resources::Root() / "").string()) + Excerpt(file, 200);
}

// The file of an asset name, or none with what is wrong in `problem`.
std::optional<std::filesystem::path> Locate(std::string_view name, std::string& problem) {
    // Names are relative and may not climb out of the assets folder.
    const std::filesystem::path relative(name);
    bool escapes = relative.is_absolute();
    for (const auto& part : relative) escapes = escapes || part == "..";
    if (escapes) {
        problem = "Asset name " + QuotedExcerpt(name) + " is not a path inside the assets folder";
        return std::nullopt;
    }
    std::filesystem::path path = Resources::Root() / relative;
    std::error_code ec;
    if (!relative.has_extension() && !std::filesystem::is_regular_file(path, ec)) path += ".json";
    if (std::filesystem::is_regular_file(path, ec)) return path;
    problem = "Asset " + QuotedExcerpt(name) + " is missing: no file " + MissingFile(name) +
              ". Check that the assets folder is complete, or point PARRY_ASSETS at it";
    return std::nullopt;
}

// Logs `message` as an error and hands it to the caller that asked for it.
void Report(std::string message, std::string* problem) {
    Log::Error(message + ".");
    if (problem) *problem = std::move(message);
}

std::optional<std::string> ReadText(std::string_view name, std::string* problem) {
    std::string missing;
    auto path = Locate(name, missing);
    if (!path) {
        Report(std::move(missing), problem);
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        Report("Asset file " + EscapeControl(path->string()) + " cannot be read. Check its permissions", problem);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

std::optional<std::filesystem::path> Resources::Find(std::string_view name, bool logMissing) {
    std::string problem;
    auto path = Locate(name, problem);
    if (!path && logMissing) Log::Error(problem + ".");
    return path;
}

std::string Resources::DescribeFile(std::string_view name) {
    std::string ignored;
    if (auto path = Locate(name, ignored)) return EscapeControl(path->string());
    return MissingFile(name);
}

std::optional<std::string> Resources::LoadText(std::string_view name) { return ReadText(name, nullptr); }

std::shared_ptr<const nlohmann::json> Resources::LoadJson(std::string_view name, std::string* problem) {
    auto& cache = JsonCache();
    if (auto it = cache.find(std::string(name)); it != cache.end()) return it->second;
    auto text = ReadText(name, problem);
    if (!text) return nullptr;
    nlohmann::json parsed;
    ContentJsonProblem found;
    if (!ParseContentJson(*text, parsed, found)) {
        // The caller that asks for the problem says what to do about it.
        std::string message = "Asset " + QuotedExcerpt(name) + " cannot be read: " + DescribeFile(name) + ": " +
                              (found.Where.empty() ? "" : found.Where + ": ") + found.Text;
        Log::Error(message + ". Fix the file or reinstall the assets folder.");
        if (problem) *problem = std::move(message);
        return nullptr;
    }
    auto doc = std::make_shared<const nlohmann::json>(std::move(parsed));
    cache.emplace(std::string(name), doc);
    return doc;
}

void Resources::ClearCache() { JsonCache().clear(); }

}  // namespace Engine
