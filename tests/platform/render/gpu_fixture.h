#pragma once
// Pixel tests draw into a hidden window's GL context (SDL's offscreen
// driver with Mesa's software renderer where there is no display) and read
// the pixels back. Without a GL 3.3 context they are skipped, saying why.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/sdl/window.h"

namespace tq::render::test {

class GpuTest : public ::testing::Test {
  protected:
    static constexpr int kSize = 64;

    static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
        // llvmpipe's shader compiler registers unwind tables under the
        // unwinder's lock, where the sanitizer's slow unwinding of mallocs
        // deadlocks; softpipe compiles nothing.
        setenv("GALLIUM_DRIVER", "softpipe", 0);
#endif
        if (window_) return;  // one context for every suite
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        window_ = new sdl::Window;
        sdl::Window::Settings s;
        s.width = kSize;
        s.height = kSize;
        s.hidden = true;
        if (!window_->open("render tests", s)) why_ = window_->error();
    }
    // The window and its context live until the process ends: unloading the
    // GL driver early would hide its own allocations from the leak checker's
    // suppressions.

    void SetUp() override {
        if (!window_ || !window_->isOpen()) GTEST_SKIP() << "no OpenGL 3.3 context: " << why_;
        renderer = std::make_shared<Renderer>();
        ASSERT_TRUE(renderer->initGpu()) << renderer->error();
        renderer->setScreenSize(kSize, kSize);
        engine = std::make_unique<Engine>();
        engine->provide(renderer);
        engine->addSystem(renderer, Renderer::kSystemOrder);
    }
    void TearDown() override {
        engine.reset();
        renderer.reset();
    }

    // At (0, 0, -5) looking along +z at the origin; clears to black.
    Camera& addCamera(const char* name = "Main Camera", Vec3 position = Vec3(0.f, 0.f, -5.f)) {
        GameObject& o = engine->createObject(name);
        o.setTag("MainCamera");
        o.transform().setPosition(position);
        Camera& c = o.addComponent<Camera>();
        c.clearFlags = ClearFlags::SolidColor;
        c.backgroundColor = Vec4(0.f, 0.f, 0.f, 1.f);
        return c;
    }
    MeshRenderer& addObject(const char* name, std::shared_ptr<Mesh> mesh, const Vec4& color,
                            Vec3 position = Vec3(0.f), int layer = 0) {
        GameObject& o = engine->createObject(name);
        o.transform().setPosition(position);
        o.setLayer(layer);
        return o.addComponent<MeshRenderer>(std::move(mesh), Material::unlit(color));
    }
    void frame() { engine->step(1.0 / 60.0); }

    // Pixel (x, y) from the top-left, channels in [0, 1].
    static Vec4 pixel(const Image& img, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return Vec4(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]) / 255.f;
    }
    Vec4 centre() {
        Image img = renderer->readScreen();
        return pixel(img, img.width / 2, img.height / 2);
    }

    std::shared_ptr<Renderer> renderer;
    std::unique_ptr<Engine> engine;

  private:
    static inline sdl::Window* window_ = nullptr;
    static inline std::string why_;
};

// Colours compare within one 8-bit step or so.
inline ::testing::AssertionResult near(const Vec4& got, const Vec4& want, float tolerance = 0.02f) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                   << ", " << want.g << ", " << want.b << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace tq::render::test
