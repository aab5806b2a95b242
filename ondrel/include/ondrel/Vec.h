// A point or direction in 3D: three single-precision coordinates.
#pragma once

#include <cmath>

/// Ondrel's geometry: points and rotations, frames and their constraints, the camera, and
/// the drawing helpers. The widget itself is ::Ondrel, outside the namespace.
namespace ondrel {

/// A point or a direction in 3D, in single precision: what OpenGL's `glVertex3fv` takes.
class Vec {
public:
  float x{};  ///< the x coordinate
  float y{};  ///< the y coordinate
  float z{};  ///< the z coordinate

  /// The origin, or the zero vector.
  constexpr Vec() = default;
  /// The point or vector (px, py, pz).
  constexpr Vec(float px, float py, float pz) : x(px), y(py), z(pz) {}

  /// The three coordinates in a row: lets a Vec go straight to glVertex3fv and glNormal3fv.
  operator const float*() const { return &x; }

  /// Sum.
  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  /// Difference.
  Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  /// The opposite vector.
  Vec operator-() const { return {-x, -y, -z}; }
  /// Scaled by k.
  Vec operator*(float k) const { return {x * k, y * k, z * k}; }
  /// Divided by k.
  Vec operator/(float k) const { return {x / k, y / k, z / k}; }
  /// Adds o.
  Vec& operator+=(const Vec& o) { return *this = *this + o; }
  /// Subtracts o.
  Vec& operator-=(const Vec& o) { return *this = *this - o; }
  /// Scales by k.
  Vec& operator*=(float k) { return *this = *this * k; }
  /// Divides by k.
  Vec& operator/=(float k) { return *this = *this / k; }
  /// True when every coordinate is equal.
  bool operator==(const Vec& o) const { return x == o.x && y == o.y && z == o.z; }
  /// True when any coordinate differs.
  bool operator!=(const Vec& o) const { return !(*this == o); }

  /// Dot product.
  float operator*(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
  /// Cross product.
  Vec operator^(const Vec& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }

  /// The squared length.
  float squaredNorm() const { return x * x + y * y + z * z; }
  /// The length.
  float norm() const { return std::sqrt(squaredNorm()); }
  /// This vector scaled to unit length; a zero vector stays zero.
  Vec unit() const {
    const float n = norm();
    return n > 0.0f ? *this / n : *this;
  }
  /// Scales this vector to unit length; a zero vector stays zero.
  void normalize() { *this = unit(); }

  /// The component along direction (which need not be unit); zero for a zero direction.
  Vec projectedOnAxis(const Vec& direction) const {
    const float d2 = direction.squaredNorm();
    return d2 > 0.0f ? direction * ((*this * direction) / d2) : Vec();
  }
  /// This vector less its component along normal.
  Vec projectedOnPlane(const Vec& normal) const { return *this - projectedOnAxis(normal); }
};

/// v scaled by k.
inline Vec operator*(float k, const Vec& v) { return v * k; }

}  // namespace ondrel
