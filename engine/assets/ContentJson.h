#pragma once
// Reading the text of a content file as JSON. Stricter than the JSON grammar in one way: a key
// given twice in one object is a problem, as every unreadable field is (a parser would keep the
// last value and drop the first without a word).

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace Engine {

struct ContentJsonProblem {
    // Where in the document: "" for the top level, else "children[1].components[0]".
    std::string Where;
    // What is wrong: 'not valid JSON (...)', 'key "position" is given twice ...'. Input is
    // quoted as a short excerpt.
    std::string Text;
};

// Parses `text` into `out`; false with the first problem in `problem`. `allowComments` takes
// "//" and "/* */" comments as white space.
bool ParseContentJson(std::string_view text, nlohmann::json& out, ContentJsonProblem& problem,
                      bool allowComments = true);

}  // namespace Engine
