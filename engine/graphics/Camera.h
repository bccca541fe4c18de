#pragma once
// A perspective camera looking along its object's +z with +y up. The renderer draws the scene
// from Camera::Main(). Screen points are pixels of ScreenInfo, x to the right, y upwards,
// like pointer positions.

#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"

namespace Engine {

enum class CameraClear {
    Skybox,  // the scene's sky (RenderSettings::Skybox), or the clear colour without one
    SolidColor,  // always the clear colour
};

struct Ray {
    Vector3 Origin{0.0f};
    Vector3 Direction{0.0f, 0.0f, 1.0f};  // unit length
};

class Camera : public Component {
public:
    ~Camera() override;

    // Template fields: "fieldOfView", "near", "far", "clearColor", "clearFlags".
    static void Bind(FieldBinder<Camera>& binder);

    float FieldOfView = 60.0f;  // vertical, degrees (typically 40..70)
    float NearClip = 0.1f;  // metres
    float FarClip = 500.0f;  // metres
    Color ClearColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClear ClearFlags = CameraClear::Skybox;

    // The first enabled camera on an active object of the current runtime, in creation order;
    // null when there is none.
    [[nodiscard]] static Camera* Main();

    // World to view space in GL convention (the camera looks down view -z); scale is ignored.
    [[nodiscard]] Matrix4x4 ViewMatrix() const;
    // View to clip space for a width / height aspect (default: the screen's).
    [[nodiscard]] Matrix4x4 ProjectionMatrix(float aspect) const;
    [[nodiscard]] Matrix4x4 ProjectionMatrix() const;
    // x, y: screen pixels; z: distance in front of the camera in metres (negative: behind).
    [[nodiscard]] Vector3 WorldToScreenPoint(Vector3 world) const;
    // The ray from the camera through a screen point (pixels), starting on the near plane.
    [[nodiscard]] Ray ScreenPointToRay(Vector2 screen) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // The enabled cameras of `runtime`, in creation order; the runtime keeps the list in its slots.
    static std::vector<Camera*>& EnabledIn(Runtime& runtime);
    static inline unsigned long long s_nextOrder = 0;
    unsigned long long _order = s_nextOrder++;
    std::vector<Camera*>* _enabledList = nullptr;  // its runtime's, while this camera is in it
};

}  // namespace Engine
