/*
 * Builds a half-transparent black copy of a UI image as a child object of the same size. The new
 * object gets its components and look first, then its parent, and its size and placement last,
 * because those are relative to the parent.
 */
#include "extensions/ImageExtensions.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Game::Scripts::Extensions {

Engine::UI::Image* ImageExtensions::CreateMask(Engine::UI::Image& image) {
    using namespace Engine;
    GameObject& mask = GameObject::Create(image.GetGameObject().Name() + "Mask");
    mask.SetTag("ImageMask");
    auto& rect = mask.AddComponent<UI::RectTransform>();
    auto& maskImage = mask.AddComponent<UI::Image>();
    maskImage.SetType(image.Type());
    maskImage.SetSprite(image.GetSprite());
    maskImage.SetPreserveAspect(image.PreserveAspect());
    mask.GetTransform().SetParent(&image.GetTransform(), false);
    maskImage.SetColor({0.0f, 0.0f, 0.0f, 0.5f});
    rect.SetSizeDelta(image.Rect().Size());
    rect.Sync();  // laid out under its new parent first, so the position below is what it keeps
    // Relative to the source image, so that image's own position and scale carry over.
    mask.GetTransform().SetLocalPosition(Vector3(0.0f));
    mask.GetTransform().SetLocalScale(Vector3(1.0f));
    return &maskImage;
}

}  // namespace Game::Scripts::Extensions
