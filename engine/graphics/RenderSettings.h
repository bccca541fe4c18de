#pragma once
// Scene-wide look: the sky, the one directional light, the ambient light, the distance fog, the
// blob shadows under skinned figures and the antialiasing. Levels install their sky and light
// when they are configured; a scene with no sky shows the camera's clear colour. Each runtime has
// its own (SceneLighting); `RenderSettings` reads and sets the current one's.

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
    // Distance fog: lit and unlit surfaces blend linearly into FogColor from FogStart to FogEnd
    // metres in front of the camera, and the sky below the horizon shows FogColor, fading into the
    // sky's gradient just above it, so the ground meets the sky without an edge. Off while FogEnd
    // is not beyond FogStart (the default).
    Color FogColor{0.75f, 0.85f, 0.95f, 1.0f};
    float FogStart = 0.0f;
    float FogEnd = 0.0f;
    // A soft dark disc on the ground (the plane y = ShadowGroundHeight) under every visible skinned
    // renderer, below its first bone (a fighter's hips): BlobShadowOpacity out to about half of
    // BlobShadowRadius metres, half of it at BlobShadowRadius, none beyond 1.5 times it; opacity 0
    // draws none.
    float BlobShadowOpacity = 0.4f;
    float BlobShadowRadius = 0.45f;
    float ShadowGroundHeight = 0.0f;
    // Multisample antialiasing: samples per pixel of the scene picture (0 = none). The GPU may give
    // more than asked (a software renderer offers 4 only); above its most, it gives its most.
    int AntialiasingSamples = 4;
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
    [[nodiscard]] static Color FogColor() { return Current().FogColor; }
    [[nodiscard]] static float FogStart() { return Current().FogStart; }
    [[nodiscard]] static float FogEnd() { return Current().FogEnd; }
    [[nodiscard]] static bool FogEnabled() { return Current().FogEnd > Current().FogStart; }
    // Fog from `start` to `end` metres; end <= start turns it off.
    static void SetFog(Color color, float start, float end);
    [[nodiscard]] static int AntialiasingSamples() { return Current().AntialiasingSamples; }
    // 0, 2, 4 or 8 samples; other counts are taken as the next lower of those, below 0 as 0.
    static void SetAntialiasingSamples(int samples);
    // The antialiasing a rendering quality level asks for: the quality tuning's levels run from 1
    // (lowest) to 10 (highest); 10 draws 4 samples, 8 and 9 draw 2, lower levels none (a slow GPU
    // is first spared the samples, then the resolution).
    [[nodiscard]] static int AntialiasingForQuality(int qualityLevel);

    // The current runtime's lighting (a runtime must exist).
    [[nodiscard]] static SceneLighting& Current();
};

}  // namespace Engine
