#pragma once
// PNG files from 8-bit RGBA pixels (stb_image_write).

#include <cstdint>
#include <filesystem>
#include <string>

namespace Engine::Render {

// `rgba` holds width * height * 4 bytes, top row first. False, with `error` naming the file,
// when it cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba,
              std::string* error = nullptr);

}  // namespace Engine::Render
