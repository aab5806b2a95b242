// Test support: every coordinate a drawing routine sends, read back bit for bit, and the
// number of vertices and primitives it submits.
#pragma once

#include <functional>
#include <vector>

#include "GLCapture.h"

// Like ondrel::testing::captureVertices, but each position coordinate in turn is routed
// through the window's x axis scaled by a power of two, so positions come back exactly and
// may lie anywhere within 16 of the origin. A GL context must be current.
std::vector<ondrel::testing::CapturedVertex> captureExactly(const std::function<void()>& draw,
                                                            bool withNormals = false);

struct SubmittedCounts {
  unsigned vertices;
  unsigned primitives;
};

// What draw hands to OpenGL, counted by pipeline statistics queries.
SubmittedCounts countSubmitted(const std::function<void()>& draw);
