#pragma once
// The resource store: loads assets by name or path below the assets folder.
// "Levels/Level_Forest" finds assets/Levels/Level_Forest.json; a name with an extension is
// taken as it is. Parsed JSON documents are cached for the life of the process.

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Resources {
public:
    // The assets folder: $PARRY_ASSETS when set, else the source tree's; tests may set it.
    static void SetRoot(std::filesystem::path root);
    [[nodiscard]] static const std::filesystem::path& Root();

    // Full path of an asset, or none (with an error naming the path and the fix) when missing.
    [[nodiscard]] static std::optional<std::filesystem::path> Find(std::string_view name, bool logMissing = true);
    [[nodiscard]] static bool Exists(std::string_view name) { return Find(name, false).has_value(); }
    // The file an asset name stands for, for messages ("/.../assets/Levels/Level_Dunes.json"),
    // whether it exists or not.
    [[nodiscard]] static std::string DescribeFile(std::string_view name);
    [[nodiscard]] static std::optional<std::string> LoadText(std::string_view name);
    // Parsed JSON, cached; null with an error naming the file and the problem (missing, not JSON,
    // a key given twice in one object: engine/assets/ContentJson.h), which `problem` also receives.
    [[nodiscard]] static std::shared_ptr<const nlohmann::json> LoadJson(std::string_view name,
                                                                        std::string* problem = nullptr);
    // The cache is shared by every runtime of the process: a file read is never changed. Tests
    // that rewrite an asset clear it.
    static void ClearCache();
};

}  // namespace Engine
