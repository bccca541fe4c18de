#pragma once
// Reading clips, controllers and rigs from their JSON files (format: assets/Animations/README.md).
// A failed load logs one error naming the file, where in it and what is wrong, in the style of
// the content field reader (engine/assets/FieldReader.h):
//   /.../Animations/Run.clip.json: bones.ArmR.rotation[0]: field "euler" must be 3 numbers, got [0,0]
// and returns none; it never throws.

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
