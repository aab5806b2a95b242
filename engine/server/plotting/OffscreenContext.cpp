// Mesa's surfaceless EGL platform gives a full desktop OpenGL (compatibility profile, which
// Octave's renderer needs for its fixed-function calls) with no X server and no GPU.
#include "OffscreenContext.h"

#include <cstdio>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace tellurix {
namespace {

// Reads eglGetError right after the failing call, since EGL keeps only the thread's last error,
// and prints it as hexadecimal after the call's name so failure() names both.
std::string eglFailure(const char *call) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string(call) + " failed (EGL error " + code + ")";
}

} // namespace

// A null _display means create() never got past eglInitialize, so there is nothing to undo.
// Otherwise the context is unbound from this thread before it is destroyed, and the display is
// terminated last.
OffscreenContext::~OffscreenContext() {
  if (!_display) return;
  eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (_context) eglDestroyContext(_display, _context);
  eglTerminate(_display);
}

// Creation is tried only once: _tried stays true after a failure, so every later call returns
// false at once and keeps the first _failure. When the context is already current on this thread,
// the EGL call is skipped.
bool OffscreenContext::makeCurrent() {
  if (!_tried) {
    _tried = true;
    if (!create()) return false;
  }
  if (!_context) return false;
  if (eglGetCurrentContext() == _context) return true;
  if (eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context)) return true;
  _failure = eglFailure("eglMakeCurrent");
  return false;
}

bool OffscreenContext::create() {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    _failure = "EGL has no eglGetPlatformDisplayEXT";
    return false;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                          nullptr);
  if (display == EGL_NO_DISPLAY) {
    _failure = eglFailure("eglGetPlatformDisplayEXT (surfaceless)");
    return false;
  }
  if (!eglInitialize(display, nullptr, nullptr)) {
    _failure = eglFailure("eglInitialize");
    return false;
  }
  // Stored only after eglInitialize succeeds, so the destructor terminates only a display that was
  // initialized, including when a later step fails.
  _display = display;
  // Surfaceless configurations offer pbuffers at most, never the default window.
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                           EGL_NONE};
  EGLConfig config{};
  EGLint found = 0;
  if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(display, wanted, &config, 1, &found) ||
      found < 1) {
    _failure = eglFailure("choosing an OpenGL configuration");
    return false;
  }
  // No version asked for: Mesa then gives its newest compatibility profile.
  _context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  // EGL_NO_CONTEXT is turned into nullptr so the null test in makeCurrent and the destructor sees
  // that there is no context.
  if (_context == EGL_NO_CONTEXT) {
    _context = nullptr;
    _failure = eglFailure("eglCreateContext");
    return false;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context)) {
    _failure = eglFailure("eglMakeCurrent");
    eglDestroyContext(display, _context);
    _context = nullptr;
    return false;
  }
  // glGetIntegerv needs a current context, which is why the limits are queried here, after
  // eglMakeCurrent. If create() fails, both limits stay 0.
  GLint size = 0, samples = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  _maxRenderbufferSize = size;
  _maxSamples = samples;
  return true;
}

} // namespace tellurix
