#pragma once
// A hidden window and GL renderer shared by a render suite's tests, and a fresh runtime at the
// window's size for each test. Tests skip when no window can be opened (no display and no EGL),
// and fail when a window opens but the renderer cannot be made in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace Engine::RenderTesting {

constexpr int Width = 240, Height = 320;

struct Pixel {
    int R, G, B;
};

class RenderFixture : public testing::Test {
protected:
    // Each suite opens its own window from its SetUpTestSuite.
    static void OpenWindow(const char* title) {
        WindowSettings settings;
        settings.Width = Width;
        settings.Height = Height;
        settings.Hidden = true;
        settings.AllowOffscreen = true;  // renders on machines without a display too (EGL)
        Runtime setup;  // the window and renderer start at this runtime's screen size
        s_window = Window::Open(title, settings, &s_error);
        if (s_window) s_renderer = Renderer::Create(*s_window, &s_error);
    }
    static void TearDownTestSuite() {
        s_renderer.reset();
        s_window.reset();
    }
    // Derived suites add their systems after this, unless it skipped the test.
    void SetUp() override {
        if (!s_window) GTEST_SKIP() << "no window to render into: " << s_error;
        // A window without a renderer is a fault of ours (a shader that does not build), not of the machine.
        if (!s_renderer) FAIL() << "the renderer could not be made: " << s_error;
        _runtime = std::make_unique<Runtime>();
        ScreenInfo::SetResolution(Width, Height, false);
    }
    void TearDown() override { _runtime.reset(); }

    static void ExpectPixel(Pixel p, Color c, int tolerance) {
        EXPECT_NEAR(p.R, c.r * 255.0f, tolerance);
        EXPECT_NEAR(p.G, c.g * 255.0f, tolerance);
        EXPECT_NEAR(p.B, c.b * 255.0f, tolerance);
    }

    static inline std::unique_ptr<Window> s_window;
    static inline std::unique_ptr<Renderer> s_renderer;
    static inline std::string s_error;
    std::unique_ptr<Runtime> _runtime;
};

}  // namespace Engine::RenderTesting
