#include "engine/assets/ContentJson.h"

#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "engine/core/Excerpt.h"

namespace Engine {

namespace {

using nlohmann::json;

// The containers open at the point being parsed, outermost first.
class OpenContainers {
public:
    // The parser's callback: follows the document and notes the first key given twice.
    bool Follow(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                _open.push_back({event == json::parse_event_t::object_start, EnterLabel(), {}, 0, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!_open.empty()) _open.pop_back();
                break;
            case json::parse_event_t::key:
                if (!_open.empty() && parsed.is_string()) {
                    Container& object = _open.back();
                    object.LastKey = parsed.get<std::string>();
                    if (!object.Keys.insert(object.LastKey).second && !_duplicate)
                        _duplicate = Duplicate(object.LastKey);
                }
                break;
            case json::parse_event_t::value:
                EnterLabel();
                break;
        }
        return true;
    }
    [[nodiscard]] bool Found() const { return _duplicate; }
    [[nodiscard]] const ContentJsonProblem& Problem() const { return _problem; }

private:
    struct Container {
        bool Object = false;
        std::string Label;  // how it is reached from its parent: "components", "[2]"
        std::unordered_set<std::string> Keys;  // of an object
        size_t Count = 0;  // entries of a list so far
        std::string LastKey;
    };

    // The label of a value starting in the innermost container (and counts it, in a list).
    std::string EnterLabel() {
        if (_open.empty()) return {};
        Container& parent = _open.back();
        if (parent.Object) return Excerpt(parent.LastKey);
        return "[" + std::to_string(parent.Count++) + "]";
    }

    bool Duplicate(const std::string& key) {
        std::string where;
        for (const Container& container : _open) {
            if (!where.empty() && !container.Label.starts_with('[')) where += '.';
            where += container.Label;
        }
        _problem = {where, "key " + QuotedExcerpt(key) +
                               " is given twice in one object (only one of the values could be used); keep one"};
        return true;
    }

    std::vector<Container> _open;
    bool _duplicate = false;
    ContentJsonProblem _problem;
};

}  // namespace

bool ParseContentJson(std::string_view text, json& out, ContentJsonProblem& problem, bool allowComments) {
    OpenContainers open;
    try {
        json parsed = json::parse(
            text, [&open](int, json::parse_event_t event, json& parsed) { return open.Follow(event, parsed); }, true,
            allowComments);
        if (open.Found()) {
            problem = open.Problem();
            return false;
        }
        out = std::move(parsed);
        return true;
    } catch (const json::exception& error) {
        // The parser's message quotes what it read last, which may be the whole of a long token.
        problem = {"", "not valid JSON (" + Excerpt(error.what(), 200) + ")"};
        return false;
    }
}

}  // namespace Engine
