#pragma once
// Small point and direction helpers. Random draws come from Engine::Random::Default(), a float
// range including both ends, an integer range including its start and excluding its end.
// (Pointing a navigation agent at a target is not here: the game has no navigation mesh.)

#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Game::Scripts::Extensions {

class VectorExtensions {
public:
    using Vector2 = Engine::Vector2;
    using Vector3 = Engine::Vector3;

    // Component-wise product.
    static Vector3 Multiply(const Vector3& vec1, const Vector3& vec2);

    // Index of the point nearest to `position`; the first of equally near ones; -1 when empty.
    static int Closest(const Vector3& position, std::span<const Vector3> points);
    template <typename T, typename Converter>
    static int Closest(const Vector3& position, const std::vector<T>& list, Converter toVector3Converter) {
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < list.size(); ++i) {
            const float distance = glm::distance(position, static_cast<Vector3>(toVector3Converter(list[i])));
            if (best < 0 || distance < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = distance;
            }
        }
        return best;
    }

    // The point `distance` short of targetPosition on the line from position.
    static Vector3 PointTo(const Vector3& targetPosition, const Vector3& position, float distance);

    // Average of the points; zero for none (rather than dividing by zero).
    static Vector3 MidPoint(std::span<const Vector3> points);
    // Average of the converted elements; an empty list is a caller error (std::invalid_argument).
    template <typename T, typename Converter>
    static Vector3 MidPoint(const std::vector<T>& list, Converter toVector3Converter) {
        if (list.empty()) throw std::invalid_argument("MidPoint of an empty list");
        Vector3 sum(0.0f);
        for (const T& item : list) sum += static_cast<Vector3>(toVector3Converter(item));
        return sum / static_cast<float>(list.size());
    }

    // Distance with both heights set to 0.
    static float HorizontalDistance(const Vector3& first, const Vector3& second);
    // The horizontal distance from vector1 to vector2, positive when vector2 lies horizontally
    // farther from origin than vector1, negative otherwise.
    static float SignedDiference(const Vector3& origin, const Vector3& vector1, const Vector3& vector2);

    // Debug lines between consecutive points, kept for `duration` seconds.
    static void DrawPath(std::span<const Vector3> points, const Engine::Color& color, float duration);
    // Length of the polyline; 0 for fewer than two points.
    static float Distance(std::span<const Vector3> points);

    // (random x in the bounds, y, random z in the bounds); draws x then z.
    static Vector3 GetRandomPoint(const Engine::Bounds& bounds, float y);
    // A random point inside the bounds; draws x, y, z in that order.
    static Vector3 GetRandomPoint(const Engine::Bounds& bounds);
    // Random integer from range.x to range.y, both included.
    static int Random(const Engine::Vector2Int& range);
    // Random float between range.x and range.y, both included.
    static float Random(const Vector2& range);
    // Each component random within point +- range, then offset added.
    static Vector3 RandomAroundPoint(const Vector3& point, const Vector3& range, const Vector3& offset);
    // (random in +-range.x, random in +-range.y, 0).
    static Vector3 RandomOffset(const Vector2& range);

    // Each component rounded to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4);
    // NaN gives 0 and values beyond the int range give its ends.
    static Engine::Vector3Int ToInt(const Vector3& vec);
    static Engine::Vector2Int ToInt(const Vector2& vec);

    // rotation applied to (vector - pivot), plus pivot.
    static Vector3 RotateAround(const Vector3& vector, const Engine::Quaternion& rotation, const Vector3& pivot);
    // Euler angles in degrees, applied z, then x, then y.
    static Vector3 RotateAround(const Vector3& vector, const Vector3& eulerDegrees, const Vector3& pivot);
    static Vector3 RotateAround(const Vector3& vector, float x, float y, float z, const Vector3& pivot);

    // The longer of vec x forward and vec x up; the second on equal lengths.
    static Vector3 Tangent(const Vector3& vec);
    // (vec.x, yValue, vec.z).
    static Vector3 ToXZPlane(const Vector3& vec, float yValue);
};

}  // namespace Game::Scripts::Extensions
