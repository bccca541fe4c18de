#include "engine/graphics/Text.h"

#include "engine/core/Time.h"

namespace Engine {
namespace {

struct Queue {
    std::vector<TextCommand> Commands;
    std::string Characters;
    uint64_t Frame = 0;
};

Queue& Get() {
    static Queue queue;
    return queue;
}

// A new frame drops last frame's text before anything is added or read.
Queue& Current() {
    Queue& q = Get();
    if (q.Frame != Time::FrameCount()) {
        q.Commands.clear();
        q.Characters.clear();
        q.Frame = Time::FrameCount();
    }
    return q;
}

}  // namespace

void Text::DrawText(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align) {
    if (utf8.empty() || pixelSize <= 0.0f) return;
    Queue& q = Current();
    q.Commands.push_back({q.Characters.size(), utf8.size(), position, pixelSize, color, align});
    q.Characters.append(utf8);
}

Vector2 Text::MeasureText(std::string_view utf8, float pixelSize) {
    auto font = Font::Default();
    return font ? font->Measure(utf8, pixelSize) : Vector2(0.0f);
}

std::span<const TextCommand> Text::Commands() { return Current().Commands; }

std::string_view Text::TextOf(const TextCommand& command) {
    return std::string_view(Get().Characters).substr(command.Offset, command.Length);
}

void Text::Clear() {
    Get().Commands.clear();
    Get().Characters.clear();
}

}  // namespace Engine
