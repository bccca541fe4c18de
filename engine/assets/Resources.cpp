/*
 * Maps asset names to files below one root folder and hands out their text or parsed JSON.
 * LoadJson reads through LoadText, which locates the file with Find, so the name check there
 * applies to each file loaded. The root path and the JSON cache are function-local statics shared
 * by the whole process.
 */
#include "engine/assets/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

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

std::optional<std::filesystem::path> Resources::Find(std::string_view name, bool logMissing) {
    // Names are relative and may not climb out of the assets folder.
    const std::filesystem::path relative(name);
    bool escapes = relative.is_absolute();
    // Any ".." part is refused, even in a name like "a/../b" that would end up inside the folder.
    for (const auto& part : relative) escapes = escapes || part == "..";
    if (escapes) {
        if (logMissing) Log::Error("Asset name \"" + std::string(name) + "\" is not a path inside the assets folder.");
        return std::nullopt;
    }
    std::filesystem::path path = Root() / relative;
    std::error_code ec;
    // An exact file wins over the added extension: "Levels/A" is tried as it stands, then as
    // "Levels/A.json".
    if (!relative.has_extension() && !std::filesystem::is_regular_file(path, ec)) path += ".json";
    if (std::filesystem::is_regular_file(path, ec)) return path;
    if (logMissing)
        Log::Error("Asset \"" + std::string(name) + "\" is missing: no file " + path.string() +
                   ". Check that the assets folder is complete, or point PARRY_ASSETS at it.");
    return std::nullopt;
}

std::string Resources::DescribeFile(std::string_view name) {
    if (auto path = Find(name, false)) return path->string();
    std::filesystem::path path = Root() / std::filesystem::path(name);
    if (!path.has_extension()) path += ".json";
    return path.string();
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    auto path = Find(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        Log::Error("Asset file " + path->string() + " cannot be read. Check its permissions.");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::shared_ptr<const nlohmann::json> Resources::LoadJson(std::string_view name) {
    auto& cache = JsonCache();
    // The key is the name as given, so "A" and "A.json" are parsed and cached separately. Failures
    // are not cached, so a later call tries the file again.
    if (auto it = cache.find(std::string(name)); it != cache.end()) return it->second;
    auto text = LoadText(name);
    if (!text) return nullptr;
    try {
        // The last two arguments make parse errors throw, for the catch below, and let the files
        // contain comments.
        auto doc = std::make_shared<const nlohmann::json>(nlohmann::json::parse(*text, nullptr, true, true));
        cache.emplace(std::string(name), doc);
        return doc;
    } catch (const nlohmann::json::exception& e) {
        Log::Error("Asset \"" + std::string(name) + "\" (" +
                   Find(name, false).value_or(std::filesystem::path()).string() + ") is not valid JSON: " + e.what() +
                   ". Fix the file or reinstall the assets folder.");
        return nullptr;
    }
}

void Resources::ClearCache() { JsonCache().clear(); }

}  // namespace Engine
