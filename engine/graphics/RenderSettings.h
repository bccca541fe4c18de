#pragma once
// Scene-wide look: the sky, the one directional light and the ambient light. Levels install
// their sky when they are configured; a scene with no sky shows the camera's clear colour.

#include <memory>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Material.h"

namespace Engine {

class RenderSettings {
public:
    // The sky material; a SkyMaterial draws its gradient, any other material fills the
    // background with its base colour; none shows the camera's clear colour.
    [[nodiscard]] static const std::shared_ptr<Material>& Skybox() { return s_skybox; }
    static void SetSkybox(std::shared_ptr<Material> material) { s_skybox = std::move(material); }

    // Direction the sunlight travels, world space (normalised on use). Default: from above,
    // behind the viewer's right shoulder when the camera looks along +z.
    [[nodiscard]] static Vector3 LightDirection() { return s_lightDirection; }
    static void SetLightDirection(Vector3 direction) { s_lightDirection = direction; }
    [[nodiscard]] static Color LightColor() { return s_lightColor; }
    static void SetLightColor(Color color) { s_lightColor = color; }
    // Light that reaches every lit surface, also those facing away from the sun.
    [[nodiscard]] static Color AmbientColor() { return s_ambientColor; }
    static void SetAmbientColor(Color color) { s_ambientColor = color; }

    static void Reset();

private:
    static inline std::shared_ptr<Material> s_skybox;
    static inline Vector3 s_lightDirection{-0.35f, -0.8f, 0.45f};
    static inline Color s_lightColor{1.0f, 0.97f, 0.92f, 1.0f};
    static inline Color s_ambientColor{0.38f, 0.40f, 0.45f, 1.0f};
};

inline void RenderSettings::Reset() {
    s_skybox.reset();
    s_lightDirection = {-0.35f, -0.8f, 0.45f};
    s_lightColor = {1.0f, 0.97f, 0.92f, 1.0f};
    s_ambientColor = {0.38f, 0.40f, 0.45f, 1.0f};
}

}  // namespace Engine
