// A point or direction in 3D: three single-precision coordinates.
#pragma once

#include <cmath>

namespace ondrel {

class Vec {
public:
  float x{}, y{}, z{};

  constexpr Vec() = default;
  constexpr Vec(float px, float py, float pz) : x(px), y(py), z(pz) {}

  // Lets a Vec go straight to glVertex3fv and glNormal3fv.
  operator const float*() const { return &x; }

  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator-() const { return {-x, -y, -z}; }
  Vec operator*(float k) const { return {x * k, y * k, z * k}; }
  Vec operator/(float k) const { return {x / k, y / k, z / k}; }
  Vec& operator+=(const Vec& o) { return *this = *this + o; }
  Vec& operator-=(const Vec& o) { return *this = *this - o; }
  Vec& operator*=(float k) { return *this = *this * k; }
  Vec& operator/=(float k) { return *this = *this / k; }
  bool operator==(const Vec& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vec& o) const { return !(*this == o); }

  // Dot product.
  float operator*(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
  // Cross product.
  Vec operator^(const Vec& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }

  float squaredNorm() const { return x * x + y * y + z * z; }
  float norm() const { return std::sqrt(squaredNorm()); }
  // This vector scaled to unit length; a zero vector stays zero.
  Vec unit() const {
    const float n = norm();
    return n > 0.0f ? *this / n : *this;
  }
  void normalize() { *this = unit(); }

  // The component along direction (which need not be unit); zero for a zero direction.
  Vec projectedOnAxis(const Vec& direction) const {
    const float d2 = direction.squaredNorm();
    return d2 > 0.0f ? direction * ((*this * direction) / d2) : Vec();
  }
  // This vector less its component along normal.
  Vec projectedOnPlane(const Vec& normal) const { return *this - projectedOnAxis(normal); }
};

inline Vec operator*(float k, const Vec& v) { return v * k; }

}  // namespace ondrel
