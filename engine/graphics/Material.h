#pragma once
// Surface looks: a base colour, an optional emission and how light treats it. Materials are
// shared (std::shared_ptr) by every renderer that uses them, so changing one changes them all.
// A SkyMaterial is the scene's sky: a vertical gradient of three colours.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/MathTypes.h"

namespace Engine {

enum class ShadingKind {
    Lit,  // base colour x (ambient + directional light), plus emission
    Unlit,  // base colour as it is, plus emission
};

class Material {
public:
    Material() = default;
    explicit Material(std::string name, Color baseColor = Color::White(), ShadingKind shading = ShadingKind::Lit)
        : Name(std::move(name)), BaseColor(baseColor), Shading(shading) {}
    virtual ~Material() = default;

    std::string Name = "Material";
    Color BaseColor = Color::White();  // alpha below 1 is drawn blended
    std::optional<Color> Emission;  // added after lighting; none = no glow
    ShadingKind Shading = ShadingKind::Lit;

    static std::shared_ptr<Material> Create(std::string name, Color baseColor, ShadingKind shading = ShadingKind::Lit) {
        return std::make_shared<Material>(std::move(name), baseColor, shading);
    }
};

// The sky: Top straight up, Horizon at eye level, Bottom straight down; colours blend
// smoothly in between. BaseColor is unused by the sky.
class SkyMaterial : public Material {
public:
    SkyMaterial() : Material("Sky", Color::White(), ShadingKind::Unlit) {}
    SkyMaterial(std::string name, Color top, Color horizon, Color bottom)
        : Material(std::move(name), horizon, ShadingKind::Unlit), Top(top), Horizon(horizon), Bottom(bottom) {}

    Color Top{0.25f, 0.45f, 0.85f, 1.0f};
    Color Horizon{0.75f, 0.85f, 0.95f, 1.0f};
    Color Bottom{0.35f, 0.33f, 0.30f, 1.0f};

    // The sky's colour looking along `direction` (world space, any length).
    [[nodiscard]] Color Sample(Vector3 direction) const;
};

}  // namespace Engine
