#pragma once
// Reading clips, controllers and rigs from their JSON files (format: assets/Animations/README.md).
// A failed load logs one error naming the file and what is wrong, and returns none; it never
// throws.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Clip.h"
#include "engine/anim/Rig.h"

namespace Engine::Anim {

// A "*.clip.json" file. The clip's name defaults to the file name without ".clip.json".
[[nodiscard]] std::shared_ptr<const Clip> LoadClip(const std::filesystem::path& path);
// A "*.controller.json" file; its states name their clips by file name relative to the
// controller's folder. A clip used by several states is loaded once.
[[nodiscard]] std::shared_ptr<const AnimatorController> LoadController(const std::filesystem::path& path);
// A "*.rig.json" file: the bones, each after its parent, with their rest poses.
[[nodiscard]] std::shared_ptr<const Rig> LoadRig(const std::filesystem::path& path);

// The same from JSON text; `sourceName` names the text in error messages and gives the
// default name.
[[nodiscard]] std::shared_ptr<const Clip> ParseClip(std::string_view jsonText, std::string_view sourceName);
[[nodiscard]] std::shared_ptr<const AnimatorController> ParseController(std::string_view jsonText,
                                                                        std::string_view sourceName,
                                                                        const std::filesystem::path& clipFolder);
[[nodiscard]] std::shared_ptr<const Rig> ParseRig(std::string_view jsonText, std::string_view sourceName);

}  // namespace Engine::Anim
