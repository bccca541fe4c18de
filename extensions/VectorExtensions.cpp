/*
 * Measures, rounds, rotates, draws and randomly picks points and vectors. The random methods share
 * the default random source through Source() and draw one number for each axis they vary. The
 * others depend on their arguments: SignedDiference builds on HorizontalDistance, both ToInt
 * overloads on RoundHalfToEven, and the angle forms of RotateAround end in the quaternion one.
 */
#include "extensions/VectorExtensions.h"

#include <climits>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/debugdraw/DebugDraw.h"
#include "extensions/Vector3Extensions.h"

namespace Game::Scripts::Extensions {

using Engine::Vector2;
using Engine::Vector3;

namespace {
Engine::Random& Source() { return Engine::Random::Default(); }

int RoundHalfToEven(float value) {
    if (std::isnan(value)) return 0;
    const double v = value;
    double rounded = std::floor(v);
    const double fraction = v - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    // Converting a value outside the int range is undefined behaviour, so large values and
    // infinities stop at the limits.
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}
}  // namespace

Vector3 VectorExtensions::Multiply(const Vector3& vec1, const Vector3& vec2) { return vec1 * vec2; }

int VectorExtensions::Closest(const Vector3& position, std::span<const Vector3> points) {
    int best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const float distance = glm::distance(position, points[i]);
        // The first point is taken whatever its distance; after that the strict comparison keeps
        // the earlier point on a tie. An empty span leaves -1.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

Vector3 VectorExtensions::PointTo(const Vector3& targetPosition, const Vector3& position, float distance) {
    // Steps back from the target towards position: target (10,0,0), position (0,0,0) and distance
    // 3 give (7,0,0). When the two points coincide the direction is zero and the target itself
    // comes back.
    return targetPosition - Vector3Extensions::Normalized(targetPosition - position) * distance;
}

Vector3 VectorExtensions::MidPoint(std::span<const Vector3> points) {
    // Avoids dividing by a zero count.
    if (points.empty()) return Vector3(0.0f);
    Vector3 sum(0.0f);
    for (const Vector3& p : points) sum += p;
    return sum / static_cast<float>(points.size());
}

float VectorExtensions::HorizontalDistance(const Vector3& first, const Vector3& second) {
    return glm::distance(Vector3(first.x, 0.0f, first.z), Vector3(second.x, 0.0f, second.z));
}

float VectorExtensions::SignedDiference(const Vector3& origin, const Vector3& vector1, const Vector3& vector2) {
    const float d = HorizontalDistance(vector1, vector2);
    // Positive when vector2 lies farther from origin than vector1, negative when nearer or equally
    // far. Along x from origin 0, the points 2 and 5 give 3, and swapped they give -3.
    return HorizontalDistance(origin, vector2) > HorizontalDistance(origin, vector1) ? d : -d;
}

void VectorExtensions::DrawPath(std::span<const Vector3> points, const Engine::Color& color, float duration) {
    // Starting at 1 pairs each point with the one before it, so fewer than two points draw nothing
    // and the path is not closed.
    for (size_t i = 1; i < points.size(); ++i) Engine::DebugDraw::Line(points[i - 1], points[i], color, duration);
}

float VectorExtensions::Distance(std::span<const Vector3> points) {
    float total = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) total += glm::distance(points[i - 1], points[i]);
    return total;
}

Vector3 VectorExtensions::GetRandomPoint(const Engine::Bounds& bounds, float y) {
    const Vector3 min = bounds.Min(), max = bounds.Max();
    const float x = Source().Range(min.x, max.x);
    const float z = Source().Range(min.z, max.z);
    return {x, y, z};
}

Vector3 VectorExtensions::GetRandomPoint(const Engine::Bounds& bounds) {
    const Vector3 min = bounds.Min(), max = bounds.Max();
    const float x = Source().Range(min.x, max.x);
    const float y = Source().Range(min.y, max.y);
    const float z = Source().Range(min.z, max.z);
    return {x, y, z};
}

int VectorExtensions::Random(const Engine::Vector2Int& range) { return Source().RangeInclusive(range.x, range.y); }

float VectorExtensions::Random(const Vector2& range) { return Source().Range(range.x, range.y); }

Vector3 VectorExtensions::RandomAroundPoint(const Vector3& point, const Vector3& range, const Vector3& offset) {
    // Each draw gets its own statement because constructor arguments in parentheses have no fixed
    // evaluation order, which could swap draws between axes.
    const float x = Source().Range(point.x - range.x, point.x + range.x);
    const float y = Source().Range(point.y - range.y, point.y + range.y);
    const float z = Source().Range(point.z - range.z, point.z + range.z);
    return Vector3(x, y, z) + offset;
}

Vector3 VectorExtensions::RandomOffset(const Vector2& range) {
    const float x = Source().Range(-range.x, range.x);
    const float y = Source().Range(-range.y, range.y);
    return {x, y, 0.0f};
}

Engine::Vector3Int VectorExtensions::ToInt(const Vector3& vec) {
    return {RoundHalfToEven(vec.x), RoundHalfToEven(vec.y), RoundHalfToEven(vec.z)};
}

Engine::Vector2Int VectorExtensions::ToInt(const Vector2& vec) {
    return {RoundHalfToEven(vec.x), RoundHalfToEven(vec.y)};
}

Vector3 VectorExtensions::RotateAround(const Vector3& vector, const Engine::Quaternion& rotation,
                                       const Vector3& pivot) {
    // The rotation turns about zero, so the pivot is moved there and back: (2,0,0) turned 180
    // degrees about y around (1,0,0) gives offset (1,0,0), then (-1,0,0), and ends at (0,0,0).
    return rotation * (vector - pivot) + pivot;
}

Vector3 VectorExtensions::RotateAround(const Vector3& vector, const Vector3& eulerDegrees, const Vector3& pivot) {
    return RotateAround(vector, Engine::EulerDegrees(eulerDegrees), pivot);
}

Vector3 VectorExtensions::RotateAround(const Vector3& vector, float x, float y, float z, const Vector3& pivot) {
    return RotateAround(vector, Vector3(x, y, z), pivot);
}

Vector3 VectorExtensions::Tangent(const Vector3& vec) {
    const Vector3 alongForward = glm::cross(vec, Engine::Axis::Forward);
    const Vector3 alongUp = glm::cross(vec, Engine::Axis::Up);
    // A cross product shrinks to zero as vec lines up with the axis, so the longer one is the more
    // reliable perpendicular. It is not normalised, and a zero vec gives zero.
    return glm::length(alongForward) > glm::length(alongUp) ? alongForward : alongUp;
}

Vector3 VectorExtensions::ToXZPlane(const Vector3& vec, float yValue) { return {vec.x, yValue, vec.z}; }

}  // namespace Game::Scripts::Extensions
