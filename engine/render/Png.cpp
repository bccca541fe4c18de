/*
 * Rejects an empty picture, then has stb_image_write encode the pixels as a PNG, turning a failure
 * into a message that names the file.
 */
#include "engine/render/Png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace Engine::Render {

bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, std::string* error) {
    if (width <= 0 || height <= 0 || !rgba) {
        if (error) *error = "Screenshot \"" + path.string() + "\": there is no picture to save.";
        return false;
    }
    // Pixels have 4 one-byte channels and rows are tightly packed, so the stride is width * 4.
    if (!stbi_write_png(path.string().c_str(), width, height, 4, rgba, width * 4)) {
        if (error)
            *error =
                "Screenshot \"" + path.string() + "\" cannot be written: check that its folder exists and is writable.";
        return false;
    }
    return true;
}

}  // namespace Engine::Render
