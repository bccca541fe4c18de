#pragma once
// Helpers on UI images.

namespace Engine::UI {
class Image;
}

namespace Game::Scripts::Extensions {

class ImageExtensions {
public:
    // A new object named after the image's object with "Mask" appended, tagged "ImageMask", with
    // a UI image copying the source's image type, sprite and preserve-aspect flag, coloured
    // black at alpha 0.5, parented to the source image, sized to the source's rectangle width
    // and height, at local position zero and local scale one. Returns the new image.
    static Engine::UI::Image* CreateMask(Engine::UI::Image& image);
};

}  // namespace Game::Scripts::Extensions
