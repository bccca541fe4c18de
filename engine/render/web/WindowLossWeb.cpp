#include "engine/render/WindowLoss.h"

// A canvas cannot be taken away from its page: in the browser nothing is watched.
namespace Engine::Render {

void WatchWindowLoss(SDL_Window* /*window*/) {}
void NoticeWindowEvent(const SDL_Event& /*event*/) {}
bool WindowLost() { return false; }

}  // namespace Engine::Render
