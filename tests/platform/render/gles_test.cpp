// The shaders stay inside GLSL ES 3.00: the same renderer starts and draws
// in an OpenGL ES 3.0 context (Mesa offers one offscreen), as on a phone.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace tq::render {
namespace {

TEST(GlslEs, RendererBuildsItsShadersAndDrawsInAnEs3Context) {
#if defined(__SANITIZE_ADDRESS__)
    setenv("GALLIUM_DRIVER", "softpipe", 0);  // see gpu_fixture.h
#endif
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* w = SDL_CreateWindow("es", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!ctx) GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
    ASSERT_FALSE(epoxy_is_desktop_gl()) << glGetString(GL_VERSION);

    {
        Engine engine;
        auto renderer = std::make_shared<Renderer>();
        ASSERT_TRUE(renderer->initGpu()) << renderer->error();
        renderer->setScreenSize(32, 32);
        engine.provide(renderer);
        engine.addSystem(renderer, Renderer::kSystemOrder);
        GameObject& cam = engine.createObject("Cam");
        cam.transform().setPosition(Vec3(0.f, 0.f, -5.f));
        cam.addComponent<Camera>();  // clears to the sky: all three programs run
        engine.createObject("Box").addComponent<MeshRenderer>(
            meshes::box(), Material::unlit(Vec4(1.f, 0.f, 0.f, 1.f)));
        engine.step(1.0 / 60.0);
        Image img = renderer->readScreen();
        ASSERT_EQ(img.width, 32);
        const std::size_t centre = (16 * 32 + 16) * 4;
        EXPECT_GT(img.rgba[centre], 240);
        EXPECT_LT(img.rgba[centre + 1], 15);
        EXPECT_EQ(renderer->stats().drawCalls, 2);  // sky and box
    }
    // The context stays to the end of the process (see gpu_fixture.h).
}

}  // namespace
}  // namespace tq::render
