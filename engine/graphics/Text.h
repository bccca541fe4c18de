#pragma once
// Screen text for this frame: callers queue strings with Text::DrawText while the frame runs
// (component updates, routines, systems' AfterUpdate) and the renderer's text pass draws them
// over the scene at the end of it (in call order, later ones on top). Text queued between
// frames belongs to the frame that has just ended and is never drawn. Without a window nothing draws, but measuring works the same, so layout code
// runs headless. The queue empties itself at the first DrawText of each new frame, and keeps
// its memory, so steady UI text allocates nothing. Each runtime has its own queue (TextQueue);
// `Text` uses the current runtime's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Font.h"

namespace Engine {

struct TextCommand {
    size_t Offset = 0, Length = 0;  // the UTF-8 bytes in Text::Characters()
    Vector2 Position{0.0f};  // screen pixels: top of the first line, left/centre/right by Align
    float Size = 32.0f;  // pixels per em
    Color Tint = Color::White();
    TextAlign Align = TextAlign::Left;
};

// One runtime's text commands, of the frame numbered Frame().
class TextQueue {
public:
    // Empties the queue when `frame` is not the frame it holds (keeping its memory).
    void MoveTo(uint64_t frame) {
        if (_frame == frame) return;
        _commands.clear();
        _characters.clear();
        _frame = frame;
    }
    void Add(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align) {
        _commands.push_back({_characters.size(), utf8.size(), position, pixelSize, color, align});
        _characters.append(utf8);
    }
    [[nodiscard]] std::span<const TextCommand> Commands() const { return _commands; }
    [[nodiscard]] std::string_view TextOf(const TextCommand& command) const {
        return std::string_view(_characters).substr(command.Offset, command.Length);
    }

private:
    std::vector<TextCommand> _commands;
    std::string _characters;
    uint64_t _frame = 0;
};

class Text {
public:
    // Queues `utf8` for this frame. `position` is in screen pixels (y upwards) and marks the top
    // of the first line; `pixelSize` is the em size in pixels (typical UI: 32..96 on a 1080 px
    // wide screen).
    static void DrawText(std::string_view utf8, Vector2 position, float pixelSize, Color color = Color::White(),
                         TextAlign align = TextAlign::Left);
    // Width of the widest line and height of all lines in pixels, with the default font; zero
    // when the font is missing.
    [[nodiscard]] static Vector2 MeasureText(std::string_view utf8, float pixelSize);

    // This frame's commands (empty once the frame has moved on) and their characters.
    [[nodiscard]] static std::span<const TextCommand> Commands();
    [[nodiscard]] static std::string_view TextOf(const TextCommand& command);
};

}  // namespace Engine
