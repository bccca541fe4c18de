/*
 * Forwards the static text calls to the current runtime's TextQueue. Adding or listing commands
 * first moves the queue to the current frame, emptying it if the frame number changed; TextOf
 * skips that step.
 */
#include "engine/graphics/Text.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {

// A new frame drops last frame's text before anything is added or read.
TextQueue& Current() {
    EngineContext& context = Runtime::Current().Context();
    TextQueue& queue = context.Services.Get<TextQueue>();
    queue.MoveTo(context.Time.FrameCount());
    return queue;
}

}  // namespace

void Text::DrawText(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align) {
    // Returning before Current() means a rejected call does not empty an older frame's queue
    // either.
    if (utf8.empty() || pixelSize <= 0.0f) return;
    Current().Add(utf8, position, pixelSize, color, align);
}

Vector2 Text::MeasureText(std::string_view utf8, float pixelSize) {
    auto font = Font::Default();
    return font ? font->Measure(utf8, pixelSize) : Vector2(0.0f);
}

std::span<const TextCommand> Text::Commands() { return Current().Commands(); }

std::string_view Text::TextOf(const TextCommand& command) {
    return Runtime::Current().Context().Services.Get<TextQueue>().TextOf(command);
}

}  // namespace Engine
