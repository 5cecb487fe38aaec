#include "engine/os/headless_gl_context.hpp"

#include <epoxy/egl.h>

#include <cstdlib>

namespace velkstra {
namespace {

void set_reason(std::string* reason, const char* word) {
    if (reason) *reason = word;
}

}  // namespace

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::create(std::string* reason) {
    // Only the EXT entry point is safe here: the core eglGetPlatformDisplay aborts under epoxy
    // when the EGL library is older than 1.5.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        set_reason(reason, "no_egl_platform");
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        set_reason(reason, "egl_init_failed");
        return nullptr;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // No surface type: the context is used only with framebuffer objects.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1) {
        eglTerminate(display);
        set_reason(reason, "no_gles3_config");
        return nullptr;
    }
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        set_reason(reason, "context_failed");
        return nullptr;
    }
    std::unique_ptr<HeadlessGlContext> out(new HeadlessGlContext());
    out->display_ = display;
    out->context_ = context;
    if (!out->make_current()) {
        set_reason(reason, "context_failed");
        return nullptr;
    }
    return out;
}

HeadlessGlContext::~HeadlessGlContext() {
    if (!display_) return;
    auto* display = static_cast<EGLDisplay>(display_);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
    // The display is shared by every context of the process (EGL returns the same handle), so
    // it is left initialised for the next one.
}

bool HeadlessGlContext::make_current() {
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_)) == EGL_TRUE;
}

}  // namespace velkstra
