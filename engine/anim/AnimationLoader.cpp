/*
 * Turns JSON files into the clips, animator controllers and bone rigs of the animation service. A
 * Load function reads the text and hands it to the matching Parse function, which parses the JSON
 * and lets a Read function check and convert it field by field. Reading a controller calls
 * LoadClip for the clips its states name. The six public functions return null on failure and log
 * the first problem themselves, so their callers only need to test the pointer.
 */
#include "engine/anim/AnimationLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/assets/ContentJson.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"

namespace Engine::Anim {
namespace {
using Json = nlohmann::json;

// Every reader below reports through the file's FieldReader ("bones.ArmR.rotation[2]: ..."),
// and the load stops at the first problem: only that one is logged, as the later ones would
// mostly follow from it.

const FieldOptions& EaseNames() {
    // A function-local static is built on the first call and only once, even if several threads
    // call at the same time. "ease" is not marked required here, so a key without one stays
    // Linear.
    static const FieldOptions names = FieldOptions().Names<Easing>({{"Linear", Easing::Linear},
                                                                    {"InSine", Easing::InSine},
                                                                    {"OutSine", Easing::OutSine},
                                                                    {"InOutSine", Easing::InOutSine}});
    return names;
}

// Option sets shared by the readers below. They are built during the program's static
// initialisation, so no animation file should be loaded from another static object's constructor.
const FieldOptions RequiredField = FieldOptions().Required();
const FieldOptions RequiredName = FieldOptions().Required().NonEmpty();
const FieldOptions OptionalName = FieldOptions().NonEmpty();

// The list at `field` (an empty one when absent and optional); none when it is reported.
const Json* ReadList(const Json& object, std::string_view field, bool required, std::string_view entries,
                     const FieldReader& at) {
    // Absent optional lists all point at this one static array, which keeps the returned pointer
    // valid after the call. Callers can then loop over the result without a case for "absent";
    // null means only that a problem was reported.
    static const Json Empty = Json::array();
    const auto it = object.find(std::string(field));
    if (it == object.end()) {
        if (!required) return &Empty;
        at.Missing(field, fmt::format("a list of {}", entries));
        return nullptr;
    }
    if (!it->is_array()) {
        at.Expected(field, fmt::format("a list of {}", entries), *it);
        return nullptr;
    }
    return &*it;
}

// Entry `index` of `list` (named `field`) must be an object of the `known` fields.
bool ReadEntry(const Json& list, std::string_view field, size_t index, std::string_view what,
               std::initializer_list<std::string_view> known, const FieldReader& at) {
    // Callers put this check first in their || chains, so no field is read from an entry that is
    // not an object. The problem is placed by list and index, such as "events[2]".
    const Json& entry = list[index];
    if (!entry.is_object()) return at.Expected(fmt::format("{}[{}]", field, index), what, entry);
    return at.Member(field).Entry(index).KnownFields(entry, known);
}

// The longer suffix is tried first, because a name ending in ".clip.json" also ends in ".json".
// For clips, "anims/run.clip.json" gives "run", "run.json" gives "run" too, and "run.txt" stays
// whole. The readers use the result as the name of a clip or controller whose file gives none.
std::string DefaultName(std::string_view sourceName, std::string_view suffix) {
    std::string name = std::filesystem::path(sourceName).filename().string();
    if (name.ends_with(suffix))
        name.resize(name.size() - suffix.size());
    else if (name.ends_with(".json"))
        name.resize(name.size() - 5);
    return name;
}

bool ParseJson(std::string_view text, Json& out, const FieldReader& at) {
    ContentJsonProblem problem;
    if (ParseContentJson(text, out, problem, false)) return true;
    // Where is empty when the problem has no place in the text to point to; the separator is then
    // left out.
    return at.Problem(problem.Where.empty() ? problem.Text : problem.Where + ": " + problem.Text);
}

// Opened as binary so the parser gets the bytes unchanged, without line-end translation. An empty
// file counts as read and gives an empty text; only a file that cannot be opened is reported here.
bool ReadFile(const std::filesystem::path& path, std::string& out, const FieldReader& at) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return at.Problem("the file cannot be opened; check that it exists and the path is right");
    std::ostringstream text;
    text << file.rdbuf();
    out = std::move(text).str();
    return true;
}

// The keys of one channel of a bone ("bones.ArmR" -> its "position" or "rotation").
bool ReadKeys(const Json& bone, bool rotation, BoneCurve& curve, const FieldReader& boneAt) {
    const char* channel = rotation ? "rotation" : "position";
    const char* value = rotation ? "euler" : "value";
    const std::string what = fmt::format("a key {{\"time\": seconds, \"{}\": [x, y, z]}}", value);
    const Json* keys = ReadList(bone, channel, false, "keys", boneAt);
    if (!keys) return false;
    for (size_t i = 0; i < keys->size(); ++i) {
        if (!ReadEntry(*keys, channel, i, what, {"time", value, "ease"}, boneAt)) return false;
        const Json& key = (*keys)[i];
        const FieldReader keyAt = boneAt.Member(channel).Entry(i);
        float time = 0.0f;
        Vector3 v(0.0f);
        Easing ease = Easing::Linear;
        if (!keyAt.Read(key, "time", time, RequiredField) ||
            !keyAt.Read(key, value, v,
                        rotation ? FieldOptions().Required().Hint("Euler angles in degrees") : RequiredField) ||
            !keyAt.Read(key, "ease", ease, EaseNames()))
            return false;
        // The file gives angles in degrees, but the curve stores the rotation made from them, so
        // the conversion happens once at load.
        if (rotation)
            curve.Rotation.push_back({time, EulerDegrees(v), ease});
        else
            curve.Position.push_back({time, v, ease});
    }
    return true;
}

std::shared_ptr<const Clip> ReadClip(const Json& root, std::string_view sourceName, const FieldReader& at) {
    if (!root.is_object()) {
        at.Problem("the top level must be a JSON object");
        return nullptr;
    }
    auto clip = std::make_shared<Clip>();
    // Set before the fields are read, so that the optional "name" replaces it only when the file
    // gives one.
    clip->Name = DefaultName(sourceName, ".clip.json");
    clip->File = std::string(sourceName);
    if (!at.KnownFields(root, {"name", "length", "loop", "events", "bones"}) ||
        !at.Read(root, "name", clip->Name, OptionalName) ||
        !at.Read(root, "length", clip->Length, FieldOptions().Required().Hint("seconds")) ||
        !at.Read(root, "loop", clip->Loop))
        return nullptr;

    const Json* events = ReadList(root, "events", false, "events {\"time\": seconds, \"name\": text}", at);
    if (!events) return nullptr;
    for (size_t i = 0; i < events->size(); ++i) {
        ClipEvent parsed;
        // Remembers the event's place in the file, which the sort below would otherwise lose.
        parsed.Entry = i;
        const FieldReader eventAt = at.Member("events").Entry(i);
        if (!ReadEntry(*events, "events", i, "an event {\"time\": seconds, \"name\": text}", {"time", "name"}, at) ||
            !eventAt.Read((*events)[i], "time", parsed.Time, RequiredField) ||
            !eventAt.Read((*events)[i], "name", parsed.Name, RequiredName))
            return nullptr;
        clip->Events.push_back(std::move(parsed));
    }
    // Events end up in time order, whatever order the file has. The sort is stable, so events at
    // the same time keep their file order: times 0.5, 0.2, 0.2 become the second entry, the third,
    // then the first.
    std::stable_sort(clip->Events.begin(), clip->Events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.Time < b.Time; });

    const char* bonesWhat = "an object of bone names to their curves";
    const auto bones = root.find("bones");
    // Unlike "events", "bones" must be present, though it may be an empty object.
    if (bones == root.end()) {
        at.Missing("bones", bonesWhat);
        return nullptr;
    }
    if (!bones->is_object()) {
        at.Expected("bones", bonesWhat, *bones);
        return nullptr;
    }
    const FieldReader bonesAt = at.Member("bones");
    // The JSON library keeps an object's keys sorted, so the curves come out in order of bone name
    // and not in file order.
    for (const auto& item : bones->items()) {
        // A key starting with an underscore, such as "_note", is passed over before its value is
        // looked at, so it may hold anything. A bone with such a name therefore cannot be animated
        // from a clip file.
        if (item.key().starts_with('_')) continue;
        const FieldReader boneAt = bonesAt.Member(item.key());
        BoneCurve curve;
        curve.Bone = item.key();
        if (!item.value().is_object()) {
            bonesAt.Expected(item.key(), "the curves of a bone, {\"position\": [keys], \"rotation\": [keys]}",
                             item.value());
            return nullptr;
        }
        if (!boneAt.KnownFields(item.value(), {"position", "rotation"}) ||
            !ReadKeys(item.value(), false, curve, boneAt) || !ReadKeys(item.value(), true, curve, boneAt))
            return nullptr;
        clip->Curves.push_back(std::move(curve));
    }

    // Runs last, on the finished clip with its events already sorted; an empty text means it is
    // accepted.
    if (std::string error = clip->Validate(); !error.empty()) {
        at.Problem(error);
        return nullptr;
    }
    return clip;
}

// Fills one transition condition. The declared type of the parameter decides which of "equals",
// "greater" and "less" may appear, so the controller's parameters have to be complete before any
// transition is read.
bool ReadCondition(const Json& object, const AnimatorController& controller, AnimatorCondition& out,
                   const FieldReader& at) {
    if (!at.Read(object, "parameter", out.Parameter, RequiredName)) return false;
    const auto parameter = std::find_if(controller.Parameters.begin(), controller.Parameters.end(),
                                        [&](const AnimatorParameter& p) { return p.Name == out.Parameter; });
    if (parameter == controller.Parameters.end())
        return at.Problem(fmt::format("parameter '{}' is not declared in \"parameters\"", Excerpt(out.Parameter)));
    // Only presence is tested here, so that a comparison that does not suit the type is reported
    // as such whatever its value; the value itself is read in the matching case below.
    const bool hasEquals = object.contains("equals");
    const bool hasGreater = object.contains("greater");
    const bool hasLess = object.contains("less");
    switch (parameter->Type) {
        case ParameterType::Trigger:
            if (hasEquals || hasGreater || hasLess)
                return at.Problem(fmt::format("'{}' is a trigger; its condition is just {{\"parameter\": \"{}\"}}",
                                              out.Parameter, out.Parameter));
            out.Mode = ConditionMode::TriggerSet;
            return true;
        case ParameterType::Bool:
            if (!hasEquals || hasGreater || hasLess)
                return at.Problem(fmt::format("'{}' is a bool; give \"equals\": true or false", out.Parameter));
            out.Mode = ConditionMode::BoolEquals;
            return at.Read(object, "equals", out.BoolValue);
        case ParameterType::Float:
            // The equality rejects two cases at once: both comparisons given (true, true) and
            // neither given (false, false). Exactly one remains, and it selects the mode and the
            // field that holds the threshold.
            if (hasEquals || hasGreater == hasLess)
                return at.Problem(
                    fmt::format("'{}' is a float; give either \"greater\" or \"less\" with a number", out.Parameter));
            out.Mode = hasGreater ? ConditionMode::FloatGreater : ConditionMode::FloatLess;
            return at.Read(object, hasGreater ? "greater" : "less", out.Threshold, RequiredField);
    }
    return false;
}

std::shared_ptr<const AnimatorController> ReadController(const Json& root, std::string_view sourceName,
                                                         const std::filesystem::path& clipFolder,
                                                         const FieldReader& at) {
    if (!root.is_object()) {
        at.Problem("the top level must be a JSON object");
        return nullptr;
    }
    auto controller = std::make_shared<AnimatorController>();
    // As with clips, the file name stands in until the optional "name" is read.
    controller->Name = DefaultName(sourceName, ".controller.json");
    if (!at.KnownFields(root, {"name", "defaultState", "parameters", "states", "transitions"}) ||
        !at.Read(root, "name", controller->Name, OptionalName) ||
        !at.Read(root, "defaultState", controller->DefaultState, OptionalName))
        return nullptr;

    // The reading order matters: parameters come before transitions, whose conditions look them up
    // by name.
    const Json* parameters = ReadList(root, "parameters", false, "parameters {\"name\": ..., \"type\": ...}", at);
    if (!parameters) return nullptr;
    static const FieldOptions TypeNames = FieldOptions().Required().Names<ParameterType>(
        {{"bool", ParameterType::Bool}, {"float", ParameterType::Float}, {"trigger", ParameterType::Trigger}});
    for (size_t i = 0; i < parameters->size(); ++i) {
        const Json& object = (*parameters)[i];
        const FieldReader parameterAt = at.Member("parameters").Entry(i);
        AnimatorParameter parameter;
        if (!ReadEntry(*parameters, "parameters", i, "a parameter {\"name\": ..., \"type\": ...}",
                       {"name", "type", "default"}, at) ||
            !parameterAt.Read(object, "name", parameter.Name, RequiredName) ||
            !parameterAt.Read(object, "type", parameter.Type, TypeNames))
            return nullptr;
        // The parameter's type, read just above, decides what "default" must be: a number for a
        // float, true or false for a bool or a trigger.
        const bool ok = parameter.Type == ParameterType::Float
                            ? parameterAt.Read(object, "default", parameter.DefaultFloat)
                            : parameterAt.Read(object, "default", parameter.DefaultBool);
        if (!ok) return nullptr;
        controller->Parameters.push_back(std::move(parameter));
    }

    const Json* states = ReadList(root, "states", true, "states {\"name\": ..., \"clip\": ...}", at);
    if (!states) return nullptr;
    // Loaded clips by file name as written in this controller, so states naming the same file
    // share one Clip and the file is read once. The key is the plain text: "run.clip.json" and
    // "./run.clip.json" would be loaded separately.
    std::map<std::string, std::shared_ptr<const Clip>> clips;
    for (size_t i = 0; i < states->size(); ++i) {
        const Json& object = (*states)[i];
        const FieldReader stateAt = at.Member("states").Entry(i);
        AnimatorState state;
        std::string clipFile;
        bool loop = false;
        if (!ReadEntry(*states, "states", i, "a state {\"name\": ..., \"clip\": ...}",
                       {"name", "clip", "speed", "loop"}, at) ||
            !stateAt.Read(object, "name", state.Name, RequiredName) ||
            !stateAt.Read(object, "clip", clipFile,
                          FieldOptions().Required().NonEmpty().Hint("a clip file beside the controller")) ||
            !stateAt.Read(object, "speed", state.Speed) || !stateAt.Read(object, "loop", loop))
            return nullptr;
        // Read into a local first, because a state without "loop" is not the same as one with
        // "loop": false. Only a value that is present is passed on to the state.
        if (object.contains("loop")) state.Loop = loop;
        auto& clip = clips[clipFile];
        // A new map entry starts out null, which is what triggers the load. A failed load ends the
        // whole controller just below, so a null entry is never met again by a later state.
        if (!clip) clip = LoadClip(clipFolder / clipFile);
        if (!clip) {
            // LoadClip has already logged what is wrong inside the clip file; this second message
            // adds which state asked for it.
            stateAt.Expected("clip", "a clip file beside the controller", clipFile,
                             fmt::format(", which could not be loaded from '{}' (see the error above)",
                                         (clipFolder / clipFile).string()));
            return nullptr;
        }
        state.Motion = clip;
        controller->States.push_back(std::move(state));
    }

    const Json* transitions = ReadList(root, "transitions", false, "transitions {\"from\": ..., \"to\": ...}", at);
    if (!transitions) return nullptr;
    for (size_t i = 0; i < transitions->size(); ++i) {
        const Json& object = (*transitions)[i];
        const FieldReader transitionAt = at.Member("transitions").Entry(i);
        AnimatorTransition transition;
        float exitTime = 0.0f;
        if (!ReadEntry(*transitions, "transitions", i, "a transition {\"from\": ..., \"to\": ...}",
                       {"from", "to", "conditions", "exitTime", "blend"}, at) ||
            !transitionAt.Read(object, "from", transition.From, RequiredName) ||
            !transitionAt.Read(object, "to", transition.To, RequiredName) ||
            !transitionAt.Read(object, "exitTime", exitTime) ||
            !transitionAt.Read(object, "blend", transition.BlendDuration, FieldOptions().Hint("seconds")))
            return nullptr;
        // Handled like "loop" above: the transition's exit time is set only when the file gives
        // one, so an absent field and an explicit 0 stay distinct.
        if (object.contains("exitTime")) transition.ExitTime = exitTime;
        // Without "conditions" the transition simply has none; that is not a problem at this
        // point.
        const Json* conditions = ReadList(object, "conditions", false, "conditions {\"parameter\": ...}", transitionAt);
        if (!conditions) return nullptr;
        for (size_t c = 0; c < conditions->size(); ++c) {
            AnimatorCondition condition;
            if (!ReadEntry(*conditions, "conditions", c, "a condition {\"parameter\": ...}",
                           {"parameter", "equals", "greater", "less"}, transitionAt) ||
                !ReadCondition((*conditions)[c], *controller, condition, transitionAt.Member("conditions").Entry(c)))
                return nullptr;
            transition.Conditions.push_back(std::move(condition));
        }
        controller->Transitions.push_back(std::move(transition));
    }

    // Left until the end so that the check sees the parameters, states and transitions together.
    // One error refuses the whole controller; a partly filled one is never returned.
    if (std::string error = controller->Validate(); !error.empty()) {
        at.Problem(error);
        return nullptr;
    }
    return controller;
}

// Builds the rig bone by bone in file order. Each bone is checked against the ones already added,
// so name and parent problems are found without a second pass.
std::shared_ptr<const Rig> ReadRig(const Json& root, const FieldReader& at) {
    if (!root.is_object()) {
        at.Problem("the top level must be a JSON object");
        return nullptr;
    }
    if (!at.KnownFields(root, {"bones"})) return nullptr;
    const char* boneWhat =
        "a bone {\"name\": text, \"parent\": text, \"position\": [x, y, z], \"rotation\": [x, y, z]}";
    const Json* bones = ReadList(root, "bones", true, "bones", at);
    if (bones == nullptr) return nullptr;
    // ReadList accepts an empty list, even for a required field, so the rig's need for at least
    // one bone is checked separately.
    if (bones->empty()) {
        at.Problem("\"bones\" lists no bone; a rig needs at least its root");
        return nullptr;
    }
    auto rig = std::make_shared<Rig>();
    for (size_t i = 0; i < bones->size(); ++i) {
        const Json& bone = (*bones)[i];
        const FieldReader boneAt = at.Member("bones").Entry(i);
        std::string name, parentName;
        Vector3 position{0.0f}, euler{0.0f};
        if (!ReadEntry(*bones, "bones", i, boneWhat, {"name", "parent", "position", "rotation"}, at) ||
            !boneAt.Read(bone, "name", name, RequiredName) || !boneAt.Read(bone, "parent", parentName, OptionalName) ||
            !boneAt.Read(bone, "position", position, FieldOptions().Required().Hint("metres, in the parent's space")) ||
            !boneAt.Read(bone, "rotation", euler, FieldOptions().Hint("Euler angles in degrees")))
            return nullptr;
        // Parents are found by name, so a repeated name would make a later "parent" ambiguous.
        if (rig->FindBone(name) >= 0) {
            boneAt.Problem(
                fmt::format("the name {} is used by an earlier bone; every bone needs its own", QuotedExcerpt(name)));
            return nullptr;
        }
        // No "parent" gives -1, which marks a root. Otherwise the parent has to be in the rig
        // already: "Hips" followed by "Spine" with parent "Hips" passes, while "Spine" listed
        // first is refused. This also rules out cycles and a bone that is its own parent.
        const int parent = parentName.empty() ? -1 : rig->FindBone(parentName);
        if (!parentName.empty() && parent < 0) {
            boneAt.Problem(fmt::format("parent {} is not an earlier bone; list every bone after its parent",
                                       QuotedExcerpt(parentName)));
            return nullptr;
        }
        // The name is moved away only here, after its last use in the checks above.
        rig->AddBone(std::move(name), parent, position,
                     bone.contains("rotation") ? EulerDegrees(euler) : IdentityRotation());
    }
    return rig;
}

// Adds the full stop that the problem texts leave out. It asks for the first problem without
// testing that there is one, so a reader that fails has to report why before it returns.
void LogFirstProblem(const ContentProblems& problems) { Log::Error(problems.First() + "."); }
}  // namespace

// `sourceName` need not be an existing file: it labels the problems, is kept as the clip's File
// and supplies the default name.
std::shared_ptr<const Clip> ParseClip(std::string_view jsonText, std::string_view sourceName) {
    ContentProblems problems;
    const FieldReader at(problems, std::string(sourceName));
    Json root;
    std::shared_ptr<const Clip> clip;
    if (ParseJson(jsonText, root, at)) clip = ReadClip(root, sourceName, at);
    if (!clip) LogFirstProblem(problems);
    return clip;
}

// Unlike the other two Parse functions, this one can touch the disk: the clips named by the states
// are loaded from `clipFolder`.
std::shared_ptr<const AnimatorController> ParseController(std::string_view jsonText, std::string_view sourceName,
                                                          const std::filesystem::path& clipFolder) {
    ContentProblems problems;
    const FieldReader at(problems, std::string(sourceName));
    Json root;
    std::shared_ptr<const AnimatorController> controller;
    if (ParseJson(jsonText, root, at)) controller = ReadController(root, sourceName, clipFolder, at);
    if (!controller) LogFirstProblem(problems);
    return controller;
}

std::shared_ptr<const Rig> ParseRig(std::string_view jsonText, std::string_view sourceName) {
    ContentProblems problems;
    const FieldReader at(problems, std::string(sourceName));
    Json root;
    std::shared_ptr<const Rig> rig;
    if (ParseJson(jsonText, root, at)) rig = ReadRig(root, at);
    if (!rig) LogFirstProblem(problems);
    return rig;
}

// A file that cannot be opened is logged here, anything wrong with its content by ParseClip. Each
// stage has its own problem list, so a failure is logged only once.
std::shared_ptr<const Clip> LoadClip(const std::filesystem::path& path) {
    ContentProblems problems;
    std::string text;
    if (!ReadFile(path, text, FieldReader(problems, path.string()))) {
        LogFirstProblem(problems);
        return nullptr;
    }
    return ParseClip(text, path.string());
}

std::shared_ptr<const AnimatorController> LoadController(const std::filesystem::path& path) {
    ContentProblems problems;
    std::string text;
    if (!ReadFile(path, text, FieldReader(problems, path.string()))) {
        LogFirstProblem(problems);
        return nullptr;
    }
    // Clip names are resolved against the controller's own folder: "anims/Fighter.controller.json"
    // naming "run.clip.json" loads "anims/run.clip.json", whatever the working directory holds
    // under that name.
    return ParseController(text, path.string(), path.parent_path());
}

// Follows the same two stages as LoadClip. The path serves only to label problems, since a rig
// takes no name from its file.
std::shared_ptr<const Rig> LoadRig(const std::filesystem::path& path) {
    ContentProblems problems;
    std::string text;
    if (!ReadFile(path, text, FieldReader(problems, path.string()))) {
        LogFirstProblem(problems);
        return nullptr;
    }
    return ParseRig(text, path.string());
}

}  // namespace Engine::Anim
