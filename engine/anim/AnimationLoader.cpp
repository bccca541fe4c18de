#include "engine/anim/AnimationLoader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace Engine::Anim {
namespace {
using Json = nlohmann::json;

// "bones.ArmR.rotation[2]: " before a problem inside the file; nothing at the top level.
std::string Where(const std::string& where) { return where.empty() ? where : where + ": "; }

// The first problem found while reading; every reader returns false once it is set.
struct Problem {
    std::string Text;
    bool Set(std::string text) {
        if (Text.empty()) Text = std::move(text);
        return false;
    }
};

// Keys starting with "_" are notes for whoever edits the file and are skipped; any other key
// must be known, so that a misspelt key is reported instead of silently ignored.
bool CheckKeys(const Json& object, const std::string& where, std::initializer_list<std::string_view> known,
               Problem& problem) {
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        if (key.starts_with('_')) continue;
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string list;
            for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            return problem.Set(fmt::format("{}unknown key \"{}\" (expected {})", Where(where), key, list));
        }
    }
    return true;
}

// JSON numbers are doubles: a value beyond a float's range would become infinity.
bool IsFloat(const Json& value) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

const Json* Member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

bool ReadNumber(const Json& object, const std::string& where, std::string_view key, bool required, float& out,
                Problem& problem) {
    const Json* value = Member(object, key);
    if (value == nullptr) return required ? problem.Set(fmt::format("{}\"{}\" is missing", Where(where), key)) : true;
    if (!IsFloat(*value))
        return problem.Set(fmt::format("{}\"{}\" must be a number{}", Where(where), key,
                                       value->is_number() ? " within the range of a float" : ""));
    out = value->get<float>();
    return true;
}

bool ReadBool(const Json& object, const std::string& where, std::string_view key, bool& out, Problem& problem) {
    const Json* value = Member(object, key);
    if (value == nullptr) return true;
    if (!value->is_boolean()) return problem.Set(fmt::format("{}\"{}\" must be true or false", Where(where), key));
    out = value->get<bool>();
    return true;
}

bool ReadString(const Json& object, const std::string& where, std::string_view key, bool required, std::string& out,
                Problem& problem) {
    const Json* value = Member(object, key);
    if (value == nullptr) return required ? problem.Set(fmt::format("{}\"{}\" is missing", Where(where), key)) : true;
    if (!value->is_string() || value->get_ref<const std::string&>().empty())
        return problem.Set(fmt::format("{}\"{}\" must be a non-empty text", Where(where), key));
    out = value->get<std::string>();
    return true;
}

bool ReadVector3(const Json& object, const std::string& where, std::string_view key, Vector3& out, Problem& problem) {
    const Json* value = Member(object, key);
    if (value == nullptr) return problem.Set(fmt::format("{}\"{}\" is missing", Where(where), key));
    if (!value->is_array() || value->size() != 3 ||
        !std::all_of(value->begin(), value->end(), [](const Json& v) { return IsFloat(v); }))
        return problem.Set(fmt::format("{}\"{}\" must be an array of 3 numbers", Where(where), key));
    out = Vector3((*value)[0].get<float>(), (*value)[1].get<float>(), (*value)[2].get<float>());
    return true;
}

const Json* ReadArray(const Json& object, const std::string& where, std::string_view key, bool required,
                      Problem& problem) {
    static const Json Empty = Json::array();
    const Json* value = Member(object, key);
    if (value == nullptr) {
        if (required) problem.Set(fmt::format("{}\"{}\" is missing", Where(where), key));
        return required ? nullptr : &Empty;
    }
    if (!value->is_array()) {
        problem.Set(fmt::format("{}\"{}\" must be an array", Where(where), key));
        return nullptr;
    }
    return value;
}

bool RequireObject(const Json& value, const std::string& where, Problem& problem) {
    if (value.is_object()) return true;
    return problem.Set(where.empty() ? std::string("the top level must be a JSON object") : where + " must be an object");
}

bool ReadEasing(const Json& key, const std::string& where, Easing& out, Problem& problem) {
    std::string text;
    if (!ReadString(key, where, "ease", false, text, problem)) return false;
    if (text.empty()) return true;
    if (!ParseEasing(text, out))
        return problem.Set(fmt::format("{}ease \"{}\" is not one of Linear, InSine, OutSine, InOutSine", Where(where), text));
    return true;
}

std::string DefaultName(std::string_view sourceName, std::string_view suffix) {
    std::string name = std::filesystem::path(sourceName).filename().string();
    if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    else if (name.ends_with(".json")) name.resize(name.size() - 5);
    return name;
}

bool ParseJson(std::string_view text, Json& out, Problem& problem) {
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::exception& error) {
        return problem.Set(fmt::format("not valid JSON ({})", error.what()));
    }
}

bool ReadFile(const std::filesystem::path& path, std::string& out, Problem& problem) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return problem.Set("the file cannot be opened; check that it exists and the path is right");
    std::ostringstream text;
    text << file.rdbuf();
    out = std::move(text).str();
    return true;
}

bool ReadKeys(const Json& list, const std::string& where, bool rotation, BoneCurve& curve, Problem& problem) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& key = list[i];
        const std::string at = fmt::format("{}[{}]", where, i);
        if (!RequireObject(key, at, problem)) return false;
        if (!CheckKeys(key, at, {"time", rotation ? "euler" : "value", "ease"}, problem)) return false;
        float time = 0.0f;
        Vector3 value{0.0f};
        Easing ease = Easing::Linear;
        if (!ReadNumber(key, at, "time", true, time, problem) ||
            !ReadVector3(key, at, rotation ? "euler" : "value", value, problem) || !ReadEasing(key, at, ease, problem))
            return false;
        if (rotation) curve.Rotation.push_back({time, EulerDegrees(value), ease});
        else curve.Position.push_back({time, value, ease});
    }
    return true;
}

std::shared_ptr<const Clip> ReadClip(const Json& root, std::string_view sourceName, Problem& problem) {
    auto clip = std::make_shared<Clip>();
    if (!RequireObject(root, "", problem)) return nullptr;
    if (!CheckKeys(root, "", {"name", "length", "loop", "events", "bones"}, problem)) return nullptr;
    clip->Name = DefaultName(sourceName, ".clip.json");
    if (!ReadString(root, "", "name", false, clip->Name, problem) ||
        !ReadNumber(root, "", "length", true, clip->Length, problem) ||
        !ReadBool(root, "", "loop", clip->Loop, problem))
        return nullptr;

    const Json* events = ReadArray(root, "", "events", false, problem);
    if (events == nullptr) return nullptr;
    for (std::size_t i = 0; i < events->size(); ++i) {
        const Json& event = (*events)[i];
        const std::string at = fmt::format("events[{}]", i);
        ClipEvent parsed;
        if (!RequireObject(event, at, problem) || !CheckKeys(event, at, {"time", "name"}, problem) ||
            !ReadNumber(event, at, "time", true, parsed.Time, problem) ||
            !ReadString(event, at, "name", true, parsed.Name, problem))
            return nullptr;
        clip->Events.push_back(std::move(parsed));
    }
    std::stable_sort(clip->Events.begin(), clip->Events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.Time < b.Time; });

    const Json* bones = Member(root, "bones");
    if (bones == nullptr) {
        problem.Set("\"bones\" is missing (an object of bone name to its curves)");
        return nullptr;
    }
    if (!RequireObject(*bones, "bones", problem)) return nullptr;
    for (const auto& item : bones->items()) {
        if (item.key().starts_with('_')) continue;
        const std::string at = "bones." + item.key();
        BoneCurve curve;
        curve.Bone = item.key();
        if (!RequireObject(item.value(), at, problem) || !CheckKeys(item.value(), at, {"position", "rotation"}, problem))
            return nullptr;
        const Json* position = ReadArray(item.value(), at, "position", false, problem);
        const Json* rotation = ReadArray(item.value(), at, "rotation", false, problem);
        if (position == nullptr || rotation == nullptr || !ReadKeys(*position, at + ".position", false, curve, problem) ||
            !ReadKeys(*rotation, at + ".rotation", true, curve, problem))
            return nullptr;
        clip->Curves.push_back(std::move(curve));
    }

    if (std::string error = clip->Validate(); !error.empty()) {
        problem.Set(std::move(error));
        return nullptr;
    }
    return clip;
}

bool ReadCondition(const Json& object, const std::string& where, const AnimatorController& controller,
                   AnimatorCondition& out, Problem& problem) {
    if (!RequireObject(object, where, problem) ||
        !CheckKeys(object, where, {"parameter", "equals", "greater", "less"}, problem) ||
        !ReadString(object, where, "parameter", true, out.Parameter, problem))
        return false;
    const auto parameter = std::find_if(controller.Parameters.begin(), controller.Parameters.end(),
                                        [&](const AnimatorParameter& p) { return p.Name == out.Parameter; });
    if (parameter == controller.Parameters.end())
        return problem.Set(fmt::format("{}parameter '{}' is not declared in \"parameters\"", Where(where), out.Parameter));
    const bool hasEquals = object.contains("equals");
    const bool hasGreater = object.contains("greater");
    const bool hasLess = object.contains("less");
    switch (parameter->Type) {
        case ParameterType::Trigger:
            if (hasEquals || hasGreater || hasLess)
                return problem.Set(fmt::format(
                    "{}'{}' is a trigger; its condition is just {{\"parameter\": \"{}\"}}", Where(where), out.Parameter,
                    out.Parameter));
            out.Mode = ConditionMode::TriggerSet;
            return true;
        case ParameterType::Bool:
            if (!hasEquals || hasGreater || hasLess)
                return problem.Set(fmt::format("{}'{}' is a bool; give \"equals\": true or false", Where(where), out.Parameter));
            out.Mode = ConditionMode::BoolEquals;
            return ReadBool(object, where, "equals", out.BoolValue, problem);
        case ParameterType::Float:
            if (hasEquals || hasGreater == hasLess)
                return problem.Set(
                    fmt::format("{}'{}' is a float; give either \"greater\" or \"less\" with a number", Where(where),
                                out.Parameter));
            out.Mode = hasGreater ? ConditionMode::FloatGreater : ConditionMode::FloatLess;
            return ReadNumber(object, where, hasGreater ? "greater" : "less", true, out.Threshold, problem);
    }
    return false;
}

std::shared_ptr<const AnimatorController> ReadController(const Json& root, std::string_view sourceName,
                                                         const std::filesystem::path& clipFolder, Problem& problem) {
    auto controller = std::make_shared<AnimatorController>();
    if (!RequireObject(root, "", problem) ||
        !CheckKeys(root, "", {"name", "defaultState", "parameters", "states", "transitions"}, problem))
        return nullptr;
    controller->Name = DefaultName(sourceName, ".controller.json");
    if (!ReadString(root, "", "name", false, controller->Name, problem) ||
        !ReadString(root, "", "defaultState", false, controller->DefaultState, problem))
        return nullptr;

    const Json* parameters = ReadArray(root, "", "parameters", false, problem);
    if (parameters == nullptr) return nullptr;
    for (std::size_t i = 0; i < parameters->size(); ++i) {
        const Json& object = (*parameters)[i];
        const std::string at = fmt::format("parameters[{}]", i);
        AnimatorParameter parameter;
        std::string type;
        if (!RequireObject(object, at, problem) || !CheckKeys(object, at, {"name", "type", "default"}, problem) ||
            !ReadString(object, at, "name", true, parameter.Name, problem) ||
            !ReadString(object, at, "type", true, type, problem))
            return nullptr;
        if (type == "bool") parameter.Type = ParameterType::Bool;
        else if (type == "float") parameter.Type = ParameterType::Float;
        else if (type == "trigger") parameter.Type = ParameterType::Trigger;
        else {
            problem.Set(fmt::format("{}: type \"{}\" is not one of bool, float, trigger", at, type));
            return nullptr;
        }
        const bool ok = parameter.Type == ParameterType::Float
                            ? ReadNumber(object, at, "default", false, parameter.DefaultFloat, problem)
                            : ReadBool(object, at, "default", parameter.DefaultBool, problem);
        if (!ok) return nullptr;
        controller->Parameters.push_back(std::move(parameter));
    }

    const Json* states = ReadArray(root, "", "states", true, problem);
    if (states == nullptr) return nullptr;
    std::map<std::string, std::shared_ptr<const Clip>> clips;
    for (std::size_t i = 0; i < states->size(); ++i) {
        const Json& object = (*states)[i];
        const std::string at = fmt::format("states[{}]", i);
        AnimatorState state;
        std::string clipFile;
        bool loop = false;
        if (!RequireObject(object, at, problem) || !CheckKeys(object, at, {"name", "clip", "speed", "loop"}, problem) ||
            !ReadString(object, at, "name", true, state.Name, problem) ||
            !ReadString(object, at, "clip", true, clipFile, problem) ||
            !ReadNumber(object, at, "speed", false, state.Speed, problem) || !ReadBool(object, at, "loop", loop, problem))
            return nullptr;
        if (object.contains("loop")) state.Loop = loop;
        auto& clip = clips[clipFile];
        if (!clip) clip = LoadClip(clipFolder / clipFile);
        if (!clip) {
            problem.Set(fmt::format("state '{}': clip \"{}\" could not be loaded from '{}' (see the error above)",
                                    state.Name, clipFile, (clipFolder / clipFile).string()));
            return nullptr;
        }
        state.Motion = clip;
        controller->States.push_back(std::move(state));
    }

    const Json* transitions = ReadArray(root, "", "transitions", false, problem);
    if (transitions == nullptr) return nullptr;
    for (std::size_t i = 0; i < transitions->size(); ++i) {
        const Json& object = (*transitions)[i];
        const std::string at = fmt::format("transitions[{}]", i);
        AnimatorTransition transition;
        float exitTime = 0.0f;
        if (!RequireObject(object, at, problem) ||
            !CheckKeys(object, at, {"from", "to", "conditions", "exitTime", "blend"}, problem) ||
            !ReadString(object, at, "from", true, transition.From, problem) ||
            !ReadString(object, at, "to", true, transition.To, problem) ||
            !ReadNumber(object, at, "exitTime", false, exitTime, problem) ||
            !ReadNumber(object, at, "blend", false, transition.BlendDuration, problem))
            return nullptr;
        if (object.contains("exitTime")) transition.ExitTime = exitTime;
        const Json* conditions = ReadArray(object, at, "conditions", false, problem);
        if (conditions == nullptr) return nullptr;
        for (std::size_t c = 0; c < conditions->size(); ++c) {
            AnimatorCondition condition;
            if (!ReadCondition((*conditions)[c], fmt::format("{}.conditions[{}]", at, c), *controller, condition, problem))
                return nullptr;
            transition.Conditions.push_back(std::move(condition));
        }
        controller->Transitions.push_back(std::move(transition));
    }

    if (std::string error = controller->Validate(); !error.empty()) {
        problem.Set(std::move(error));
        return nullptr;
    }
    return controller;
}

std::shared_ptr<const Rig> ReadRig(const Json& root, Problem& problem) {
    if (!RequireObject(root, "", problem) || !CheckKeys(root, "", {"bones"}, problem)) return nullptr;
    const Json* bones = ReadArray(root, "", "bones", true, problem);
    if (bones == nullptr) return nullptr;
    if (bones->empty()) {
        problem.Set("\"bones\" lists no bone; a rig needs at least its root");
        return nullptr;
    }
    auto rig = std::make_shared<Rig>();
    for (std::size_t i = 0; i < bones->size(); ++i) {
        const Json& bone = (*bones)[i];
        const std::string at = fmt::format("bones[{}]", i);
        std::string name, parentName;
        Vector3 position{0.0f}, euler{0.0f};
        if (!RequireObject(bone, at, problem) || !CheckKeys(bone, at, {"name", "parent", "position", "rotation"}, problem) ||
            !ReadString(bone, at, "name", true, name, problem) ||
            !ReadString(bone, at, "parent", false, parentName, problem) ||
            !ReadVector3(bone, at, "position", position, problem) ||
            (Member(bone, "rotation") && !ReadVector3(bone, at, "rotation", euler, problem)))
            return nullptr;
        if (rig->FindBone(name) >= 0) {
            problem.Set(fmt::format("{}: the name \"{}\" is used by an earlier bone; every bone needs its own", at, name));
            return nullptr;
        }
        const int parent = parentName.empty() ? -1 : rig->FindBone(parentName);
        if (!parentName.empty() && parent < 0) {
            problem.Set(fmt::format("{}: parent \"{}\" is not an earlier bone; list every bone after its parent", at,
                                    parentName));
            return nullptr;
        }
        rig->AddBone(std::move(name), parent, position,
                     Member(bone, "rotation") ? EulerDegrees(euler) : IdentityRotation());
    }
    return rig;
}

void LogFailure(std::string_view what, std::string_view source, const Problem& problem) {
    Log::Error(fmt::format("Cannot load {} '{}': {}.", what, source, problem.Text));
}
}  // namespace

std::shared_ptr<const Clip> ParseClip(std::string_view jsonText, std::string_view sourceName) {
    Problem problem;
    Json root;
    std::shared_ptr<const Clip> clip;
    if (ParseJson(jsonText, root, problem)) clip = ReadClip(root, sourceName, problem);
    if (!clip) LogFailure("animation clip", sourceName, problem);
    return clip;
}

std::shared_ptr<const AnimatorController> ParseController(std::string_view jsonText, std::string_view sourceName,
                                                          const std::filesystem::path& clipFolder) {
    Problem problem;
    Json root;
    std::shared_ptr<const AnimatorController> controller;
    if (ParseJson(jsonText, root, problem)) controller = ReadController(root, sourceName, clipFolder, problem);
    if (!controller) LogFailure("animator controller", sourceName, problem);
    return controller;
}

std::shared_ptr<const Rig> ParseRig(std::string_view jsonText, std::string_view sourceName) {
    Problem problem;
    Json root;
    std::shared_ptr<const Rig> rig;
    if (ParseJson(jsonText, root, problem)) rig = ReadRig(root, problem);
    if (!rig) LogFailure("rig", sourceName, problem);
    return rig;
}

std::shared_ptr<const Clip> LoadClip(const std::filesystem::path& path) {
    Problem problem;
    std::string text;
    if (!ReadFile(path, text, problem)) {
        LogFailure("animation clip", path.string(), problem);
        return nullptr;
    }
    return ParseClip(text, path.string());
}

std::shared_ptr<const AnimatorController> LoadController(const std::filesystem::path& path) {
    Problem problem;
    std::string text;
    if (!ReadFile(path, text, problem)) {
        LogFailure("animator controller", path.string(), problem);
        return nullptr;
    }
    return ParseController(text, path.string(), path.parent_path());
}

std::shared_ptr<const Rig> LoadRig(const std::filesystem::path& path) {
    Problem problem;
    std::string text;
    if (!ReadFile(path, text, problem)) {
        LogFailure("rig", path.string(), problem);
        return nullptr;
    }
    return ParseRig(text, path.string());
}

}  // namespace Engine::Anim
