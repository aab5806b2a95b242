// Test support: tolerant comparisons of vectors and rotations, with readable failures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "ondrel/Quaternion.h"
#include "ondrel/Vec.h"

namespace ondrel {
inline void PrintTo(const Vec& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Quaternion& q, std::ostream* os) {
  *os << "[" << q.x() << ", " << q.y() << ", " << q.z() << ", " << q.w() << "]";
}
}  // namespace ondrel

inline ::testing::AssertionResult vecNear(const ondrel::Vec& actual, const ondrel::Vec& expected,
                                          float tolerance = 1e-5f) {
  if ((actual - expected).norm() <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << ", expected "
                                       << ::testing::PrintToString(expected);
}

// q and -q are the same rotation, so rotations are compared by what they do to a basis.
inline ::testing::AssertionResult sameRotation(const ondrel::Quaternion& actual,
                                               const ondrel::Quaternion& expected,
                                               float tolerance = 1e-5f) {
  const ondrel::Vec basis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const ondrel::Vec& v : basis) {
    if ((actual.rotate(v) - expected.rotate(v)).norm() > tolerance)
      return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << ", expected "
                                           << ::testing::PrintToString(expected);
  }
  return ::testing::AssertionSuccess();
}
