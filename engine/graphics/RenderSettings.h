#pragma once
// Scene-wide look: the sky, the one directional light and the ambient light. Levels install
// their sky when they are configured; a scene with no sky shows the camera's clear colour.
// Each runtime has its own (SceneLighting); `RenderSettings` reads and sets the current one's.

#include <memory>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Material.h"

namespace Engine {

struct SceneLighting {
    // The sky material; a SkyMaterial draws its gradient, any other material fills the
    // background with its base colour; none shows the camera's clear colour.
    std::shared_ptr<Material> Skybox;
    // Direction the sunlight travels, world space (normalised on use). Default: from above,
    // behind the viewer's right shoulder when the camera looks along +z.
    Vector3 LightDirection{-0.35f, -0.8f, 0.45f};
    Color LightColor{1.0f, 0.97f, 0.92f, 1.0f};
    // Light that reaches every lit surface, also those facing away from the sun.
    Color AmbientColor{0.38f, 0.40f, 0.45f, 1.0f};
};

class RenderSettings {
public:
    [[nodiscard]] static const std::shared_ptr<Material>& Skybox() { return Current().Skybox; }
    static void SetSkybox(std::shared_ptr<Material> material) { Current().Skybox = std::move(material); }
    [[nodiscard]] static Vector3 LightDirection() { return Current().LightDirection; }
    static void SetLightDirection(Vector3 direction) { Current().LightDirection = direction; }
    [[nodiscard]] static Color LightColor() { return Current().LightColor; }
    static void SetLightColor(Color color) { Current().LightColor = color; }
    [[nodiscard]] static Color AmbientColor() { return Current().AmbientColor; }
    static void SetAmbientColor(Color color) { Current().AmbientColor = color; }

    // The current runtime's lighting (a runtime must exist).
    [[nodiscard]] static SceneLighting& Current();
};

}  // namespace Engine
