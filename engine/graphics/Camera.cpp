/*
 * Keeps each runtime's enabled cameras in a sorted list and converts between world space and
 * screen pixels. Enabling a camera inserts it and caches a pointer to the list; disabling or
 * destroying it goes through that pointer to take it out. Both screen conversions use the same
 * view and projection matrices, so they agree with each other and with the current ScreenInfo
 * size.
 */
#include "engine/graphics/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/FieldBinder.h"
#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/ScreenInfo.h"

namespace Engine {

namespace {

// One runtime's enabled cameras (Camera::EnabledIn).
struct EnabledCameras {
    std::vector<Camera*> List;
};

}  // namespace

std::vector<Camera*>& Camera::EnabledIn(Runtime& runtime) {
    return runtime.Context().Services.Get<EnabledCameras>().List;
}

Camera::~Camera() {
    // Covers a camera destroyed while still listed, which would leave a dangling pointer for
    // Main(). After OnDisable the pointer is null and nothing is done.
    if (_enabledList) std::erase(*_enabledList, this);
}

void Camera::OnEnable() {
    auto& cameras = EnabledIn(GetRuntime());
    _enabledList = &cameras;
    if (std::find(cameras.begin(), cameras.end(), this) != cameras.end()) return;
    // Kept in creation order, so "main" does not change when an earlier camera is re-enabled.
    auto at = std::lower_bound(cameras.begin(), cameras.end(), this,
                               [](const Camera* a, const Camera* b) { return a->_order < b->_order; });
    cameras.insert(at, this);
}

void Camera::OnDisable() {
    if (_enabledList) std::erase(*_enabledList, this);
    _enabledList = nullptr;
}

Camera* Camera::Main() {
    for (Camera* camera : EnabledIn(Runtime::Current()))
        if (camera->IsActiveAndEnabled()) return camera;
    return nullptr;
}

Matrix4x4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Matrix4x4 world = glm::mat4_cast(t.Rotation());
    world[3] = Vector4(t.Position(), 1.0f);
    // Our cameras look along +z; GL's look along -z.
    const Matrix4x4 flip = glm::scale(Matrix4x4(1.0f), Vector3(1.0f, 1.0f, -1.0f));
    // The inverse brings a point into camera space first, then the flip negates z: 5 metres ahead
    // goes from z = 5 to z = -5.
    return flip * glm::inverse(world);
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
    const float nearClip = std::max(NearClip, 1e-4f);
    // Keeps far beyond near, since equal planes would divide by zero: near 0.1 with far 0.05 gives
    // far 0.1001.
    const float farClip = std::max(FarClip, nearClip * 1.001f);
    const float fov = std::clamp(FieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearClip, farClip);
}

Matrix4x4 Camera::ProjectionMatrix() const { return ProjectionMatrix(ScreenInfo::Aspect()); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector4 view = ViewMatrix() * Vector4(world, 1.0f);
    const Vector4 clip = ProjectionMatrix() * view;
    const float depth = -view.z;
    // For a perspective projection w equals the depth, so a point in the camera's own plane cannot
    // be divided.
    if (std::abs(clip.w) < 1e-12f) return {0.0f, 0.0f, depth};
    const Vector3 ndc = Vector3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(ScreenInfo::Width()),
            (ndc.y * 0.5f + 0.5f) * static_cast<float>(ScreenInfo::Height()), depth};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    // Maps pixels to -1..1: x = 1440 on a width of 1920 gives 0.75 * 2 - 1 = 0.5.
    const Vector2 ndc(screen.x / static_cast<float>(ScreenInfo::Width()) * 2.0f - 1.0f,
                      screen.y / static_cast<float>(ScreenInfo::Height()) * 2.0f - 1.0f);
    const Matrix4x4 inverse = glm::inverse(ProjectionMatrix() * ViewMatrix());
    Vector4 nearPoint = inverse * Vector4(ndc, -1.0f, 1.0f);
    Vector4 farPoint = inverse * Vector4(ndc, 1.0f, 1.0f);
    // Both points are homogeneous, so each needs its own division by w before their difference is
    // a direction.
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return {Vector3(nearPoint), glm::normalize(Vector3(farPoint - nearPoint))};
}

void Camera::Bind(FieldBinder<Camera>& b) {
    b.Type("Camera");
    b.Field("fieldOfView", &Camera::FieldOfView).Hint("vertical, degrees");
    b.Field("near", &Camera::NearClip).Hint("metres");
    b.Field("far", &Camera::FarClip).Hint("metres");
    b.Field("clearColor", &Camera::ClearColor);
    b.Field("clearFlags", &Camera::ClearFlags)
        .Names<CameraClear>({{"skybox", CameraClear::Skybox}, {"color", CameraClear::SolidColor}});
}

}  // namespace Engine
