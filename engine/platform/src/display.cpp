/*
 * Opens the SDL window with its OpenGL context, turns SDL events into engine input, and draws and
 * presents each frame. Display::open() starts SDL, the window, the context, ImGui and the
 * renderers in that order, and Impl's destructor takes them down again, also when open() gives up
 * half-way. From then on pollEvents() feeds pointers and devices, and render() draws the scene,
 * the retained UI and the immediate GUI before swapping buffers. Both work on the one Impl, whose
 * pixel size updateSize() keeps in step with the window.
 */
#include "engine/platform/display.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <stb_image_write.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/input_devices.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/pointer_events.hpp"
#include "gl.hpp"
#include "glyph_atlas.hpp"
#include "gpu_cache.hpp"
#include "imgui_gui.hpp"
#include "scene_renderer.hpp"
#include "ui_renderer.hpp"

namespace engine::platform {

namespace {

// Frames between sweeps of GPU copies whose meshes and textures are gone.
constexpr int64_t kCollectInterval = 300;

}  // namespace

// Holds all the state behind Display. The handles start null and the flags false, which is how the
// destructor knows how far open() got.
struct Display::Impl {
    Engine& engine;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext* gui = nullptr;
    bool sdlStarted = false, guiPlatform = false, guiRenderer = false;

    GlyphAtlas atlas;
    // Everything that owns objects of the OpenGL context: made once the context exists and
    // gone before it goes.
    struct Renderers {
        // The cache is declared first, so it is built before the three members constructed with it
        // and destroyed after them.
        explicit Renderers(const GlyphAtlas& atlas) : scene(cache, atlas), ui(cache, atlas), guiBackend(cache, atlas) {}
        GpuCache cache;
        SceneRenderer scene;
        UiRenderer ui;
        ImGuiBackend guiBackend;
    };
    std::optional<Renderers> gl;
    InputDevices devices;
    ui::PointerEvents pointers;

    int width = 0, height = 0;
    bool vsync = false;
    bool gles = false;
    bool showFrameRate = false;
    bool drawScene = true;
    SceneRenderer::Options view;
    GraphicsQuality& quality;
    // render() calls apply() only when the wanted preset differs from this one, so the scene
    // renderer has to start out with the High settings.
    GraphicsPreset preset = GraphicsPreset::High;  // the scene renderer's settings
    FrameStats stats;
    // Zero means that no frame has been measured yet.
    double smoothedFrameMs = 0;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();

    std::string screenshotPath;
    bool screenshotOk = false;
    std::vector<unsigned char> pixels;

    // The pointer's shapes ImGui asks for, set only when its wish changes (the SDL backend would
    // set one every frame, a round trip to the window system each time).
    std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT> cursors{};
    ImGuiMouseCursor shownCursor = ImGuiMouseCursor_Arrow;

    explicit Impl(Engine& e) : engine(e), devices(e.input()), pointers(e), quality(e.extension<GraphicsQuality>()) {}
    ~Impl() {
        // Done by hand because members are destroyed after this body has run, when the OpenGL
        // context would already be deleted.
        gl.reset();
        if (guiRenderer) ImGui_ImplOpenGL3_Shutdown();
        if (guiPlatform) ImGui_ImplSDL2_Shutdown();
        if (gui) ImGui::DestroyContext(gui);
        for (SDL_Cursor* c : cursors)
            if (c) SDL_FreeCursor(c);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        // The last subsystem out shuts SDL down, with the session bus connection it holds.
        if (sdlStarted && SDL_WasInit(0) == 0) SDL_Quit();
    }

    // The drawable size is in pixels and can exceed the window's size on a high-density screen.
    // The engine's application gets the same numbers, so both change together.
    void updateSize() {
        SDL_GL_GetDrawableSize(window, &width, &height);
        engine.application().screenWidth = width;
        engine.application().screenHeight = height;
    }
    // Window coordinates (top-left origin, points) to pixels from the bottom-left.
    Vector2 toScreen(float x, float y) const {
        int w = 1, h = 1;
        SDL_GetWindowSize(window, &w, &h);
        // With an 800 x 600 window and a 1600 x 1200 drawable, both factors are 2, and the point
        // (100, 50) becomes (200, 1200 - 100) = (200, 1100).
        const float sx = static_cast<float>(width) / static_cast<float>(w);
        const float sy = static_cast<float>(height) / static_cast<float>(h);
        return {x * sx, static_cast<float>(height) - y * sy};
    }
    bool guiTakesMouse() const { return ImGui::GetIO().WantCaptureMouse; }
    void makeCursors();
    void updateCursor();
    void writeScreenshot();
    void drawFrameRate();
};

// On failure this returns null with the reason in `error`, and the local Impl undoes the steps
// already taken. The display registers itself with the engine only at the very end, once
// everything has succeeded.
std::unique_ptr<Display> Display::open(Engine& engine, const DisplaySettings& settings, std::string& error) {
    auto impl = std::make_unique<Impl>(engine);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = fmt::format("no display ({})", SDL_GetError());
        return nullptr;
    }
    impl->sdlStarted = true;
#if defined(__ANDROID__)
    const bool gles = true;
#else
    const bool gles = settings.gles;
#endif
    // These attributes must be set before the window is created, since SDL chooses its pixel
    // format and context from them.
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    // The GUI backend's shaders need a GLSL version that matches the context asked for above.
    const char* guiGlsl = gles ? "#version 300 es" : "#version 330 core";
    impl->gles = gles;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    settings.width, settings.height, flags);
    if (!impl->window) {
        error = fmt::format("no window ({})", SDL_GetError());
        return nullptr;
    }
#if !defined(__ANDROID__)
    // Mesa's threaded dispatch: the driver's work (under a software renderer, every vertex and
    // triangle set-up) runs on a thread of its own instead of the game's. A value already set wins.
    setenv("mesa_glthread", "true", 0);
#endif
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = fmt::format("no {} context ({})", gles ? "OpenGL ES 3.0" : "OpenGL 3.3", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // The driver may refuse a swap interval (then the frames are not held back).
    impl->vsync = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
    // Sets the interval to 0 explicitly, so that a driver's own default does not hold frames back
    // when vsync is off.
    if (!impl->vsync) SDL_GL_SetSwapInterval(0);
    impl->view.colliders = settings.showColliders;
    impl->view.shadows = settings.shadows;

    IMGUI_CHECKVERSION();
    impl->gui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading and writing its settings file.
    io.IniFilename = nullptr;
    // Stops the SDL backend from setting the cursor itself; updateCursor() does it instead.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    // The fonts must be in the atlas before the OpenGL backend creates its device objects, as that
    // step uploads the atlas as a texture.
    impl->atlas.load(engine.extension<Fonts>());
    impl->guiPlatform = ImGui_ImplSDL2_InitForOpenGL(impl->window, impl->context);
    // The device objects would otherwise be created at the first frame; creating them now lets
    // open() report a failure.
    impl->guiRenderer = ImGui_ImplOpenGL3_Init(guiGlsl) && ImGui_ImplOpenGL3_CreateDeviceObjects();
    if (!impl->guiPlatform || !impl->guiRenderer) {
        error = "the GUI could not start on this OpenGL";
        return nullptr;
    }
    impl->makeCursors();
    // Needs the current context and the loaded atlas, so it comes after both.
    impl->gl.emplace(impl->atlas);
    SceneRenderer::Setup setup;
    setup.dialect = gles ? GlslDialect::Es300 : GlslDialect::Desktop330;
    int alphaBits = 0;
    // True only if the query succeeds and the window's framebuffer really has alpha bits.
    setup.windowAlpha = SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alphaBits) == 0 && alphaBits > 0;
    if (!impl->gl->scene.init(setup, error)) return nullptr;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString() can return null, which is passed on as an empty name.
    impl->quality.setRenderer(renderer ? renderer : "");

    impl->devices.openControllers();
    impl->updateSize();
    auto display = std::unique_ptr<Display>(new Display(std::move(impl)));
    engine.setPresentation(display.get());
    return display;
}

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Display::~Display() {
    // Withdraws only its own registration, so another display set in the meantime stays in place.
    // This runs before impl_ is destroyed.
    if (impl_->engine.presentation() == this) impl_->engine.setPresentation(nullptr);
}

// Empties the event queue and returns false once a quit or window close was seen. Events still
// queued behind it are handled all the same.
bool Display::pollEvents() {
    Impl& d = *impl_;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees each event first, but it updates WantCaptureMouse in NewFrame(), so
        // guiTakesMouse() below answers with the state of the last GUI frame.
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) d.updateSize();
                break;
            case SDL_KEYDOWN:
                // The toggles ignore key repeat, or holding a key would flip them back and forth.
                // Backspace below accepts repeats, so holding it keeps deleting.
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) setFullscreen(!fullscreen());
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) d.showFrameRate = !d.showFrameRate;
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F4) d.view.debugLines = !d.view.debugLines;
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F5) d.view.colliders = !d.view.colliders;
                if (e.key.keysym.sym == SDLK_BACKSPACE) d.pointers.backspace();
                break;
            case SDL_TEXTINPUT: d.pointers.textInput(e.text.text); break;
            // The mouse is pointer -1, while fingers go by their own ids. A press that ImGui wants
            // is kept from the engine's UI.
            case SDL_MOUSEBUTTONDOWN:
                // Touches arrive as finger events; the mouse copies SDL makes of them are skipped.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !d.guiTakesMouse())
                    d.pointers.pointerDown(-1,
                                           d.toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                // Releases are passed on even when ImGui wants the mouse, so a press that began
                // outside its windows still gets its end.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    d.pointers.pointerUp(-1,
                                         d.toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID && !d.guiTakesMouse()) {
                    int x = 0, y = 0;
                    // The position is read from SDL's mouse state, in window coordinates, and
                    // converted like that of a click.
                    SDL_GetMouseState(&x, &y);
                    d.pointers.wheel(d.toScreen(static_cast<float>(x), static_cast<float>(y)),
                                     static_cast<float>(e.wheel.y));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP: {
                // Finger positions run from 0 to 1 with the origin at the top left. On a 1000 x
                // 500 drawable, (0.25, 0.2) becomes (250, 400).
                const Vector2 p{e.tfinger.x * static_cast<float>(d.width),
                                (1 - e.tfinger.y) * static_cast<float>(d.height)};
                const int id = static_cast<int>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) d.pointers.pointerDown(id, p);
                else d.pointers.pointerUp(id, p);
                break;
            }
            default: break;
        }
        // The devices get every event, including those that ImGui or the pointers have already
        // used.
        d.devices.handle(e);
    }
    return open;
}

void Display::setSceneDrawing(bool on) { impl_->drawScene = on; }

// Draws and presents one frame. `drawGui` is called once with `context`, inside the ImGui frame
// and with the GUI backend set, so it can issue GUI calls.
void Display::render(void (*drawGui)(void*), void* context) {
    Impl& d = *impl_;
    d.stats = {};
    // Presets are compared each frame, so a change made through the engine's GraphicsQuality takes
    // effect at the next render.
    if (const GraphicsPreset wanted = d.quality.preset(); wanted != d.preset) {
        d.preset = wanted;
        d.gl->scene.apply(graphicsSettings(wanted));
    }
    if (d.drawScene) {
        d.gl->scene.draw(d.engine, d.width, d.height, d.view, d.stats);
    } else {
        // Without the scene the window still has to be cleared, as the back buffer's content is
        // undefined after a swap.
        glViewport(0, 0, d.width, d.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Both backends must start their frame before ImGui::NewFrame(), which uses the display size,
    // time and input they set.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // The background list lies beneath all ImGui windows, so the retained UI appears under the
    // immediate GUI.
    d.gl->ui.draw(d.engine, d.width, d.height, *ImGui::GetBackgroundDrawList());
    d.gl->guiBackend.beginPass(d.width, d.height);
    auto& gui = d.engine.extension<gui::Gui>();
    // The backend is set only around the callback, so GUI code running outside render() finds
    // none.
    gui.setBackend(&d.gl->guiBackend);
    drawGui(context);
    gui.setBackend(nullptr);
    d.gl->guiBackend.endPass();
    if (d.showFrameRate) d.drawFrameRate();
    ImGui::Render();
    // Comes after the GUI code, which is what decides the cursor shape for this frame.
    d.updateCursor();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    // Must happen before the swap, while the finished frame is still in the back buffer.
    if (!d.screenshotPath.empty()) d.writeScreenshot();
    SDL_GL_SwapWindow(d.window);
    // Runs at frame counts 0, 300, 600 and so on, about every five seconds at 60 frames a second.
    if (d.engine.time().frameCount % kCollectInterval == 0) d.gl->cache.collect();
}

// A shape the system lacks stays null here; updateCursor() then shows the arrow.
void Display::Impl::makeCursors() {
    cursors[ImGuiMouseCursor_Arrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors[ImGuiMouseCursor_TextInput] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    cursors[ImGuiMouseCursor_ResizeAll] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    cursors[ImGuiMouseCursor_ResizeNS] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    cursors[ImGuiMouseCursor_ResizeEW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    cursors[ImGuiMouseCursor_ResizeNESW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    cursors[ImGuiMouseCursor_ResizeNWSE] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    cursors[ImGuiMouseCursor_Hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    cursors[ImGuiMouseCursor_NotAllowed] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
}

void Display::Impl::updateCursor() {
    const ImGuiMouseCursor wanted = ImGui::GetMouseCursor();
    if (wanted == shownCursor) return;
    if (wanted == ImGuiMouseCursor_None) {
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        if (wanted >= 0 && wanted < ImGuiMouseCursor_COUNT) {
            SDL_Cursor* c = cursors[static_cast<size_t>(wanted)];
            SDL_SetCursor(c ? c : cursors[ImGuiMouseCursor_Arrow]);
        }
        // Cursor visibility is separate from its shape in SDL, so it is switched back on only when
        // the previous wish was to hide it.
        if (shownCursor == ImGuiMouseCursor_None) SDL_ShowCursor(SDL_ENABLE);
    }
    shownCursor = wanted;
}

void Display::Impl::drawFrameRate() {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - lastFrame).count();
    lastFrame = now;
    // The first measurement is taken as it is; later ones count for a twentieth. After 20 ms, a
    // frame of 40 ms gives 19 + 2 = 21 ms, shown as 48 fps.
    smoothedFrameMs = smoothedFrameMs == 0 ? ms : smoothedFrameMs * 0.95 + ms * 0.05;
    const std::string text = fmt::format("{:.0f} fps  {:.1f} ms  {} draw calls",
                                         1000.0 / std::max(smoothedFrameMs, 0.001), smoothedFrameMs, stats.drawCalls);
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    const float size = 18;
    const ImVec2 extent = atlas.regular->CalcTextSizeA(size, 1e9f, 0, text.c_str());
    // Aligned to the right edge: in a window 1280 pixels wide, text 200 wide starts at 1068, and
    // its box reaches from 1062 to 1274.
    const ImVec2 at(static_cast<float>(width) - extent.x - 12, 8);
    list.AddRectFilled(ImVec2(at.x - 6, at.y - 3), ImVec2(at.x + extent.x + 6, at.y + extent.y + 3),
                       IM_COL32(0, 0, 0, 160), 4);
    list.AddText(atlas.regular, size, at, IM_COL32(255, 255, 255, 255), text.c_str());
}

void Display::Impl::writeScreenshot() {
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows are packed without padding, which the stride of width * 4 below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The framebuffer's rows run bottom-up; the file's run top-down. Alpha is made opaque.
    const int stride = width * 4;
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    // Starting at the last row with a negative stride flips the image. For 100 x 50 pixels the
    // stride is 400, so writing starts at byte 49 * 400 = 19600 and steps back.
    screenshotOk =
        stbi_write_png(screenshotPath.c_str(), width, height, 4,
                       pixels.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride), -stride) != 0;
    // An empty path means no request, so each request is tried once, even if writing fails.
    screenshotPath.clear();
}

// The size is updated at once rather than at the next size event, so a render before then uses the
// size SDL now reports.
void Display::setFullscreen(bool on) {
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->updateSize();
}

bool Display::fullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

// Only notes the path; the next render() writes the file. Until then screenshotWritten() returns
// false, even if an earlier screenshot succeeded.
void Display::requestScreenshot(std::string path) {
    impl_->screenshotPath = std::move(path);
    impl_->screenshotOk = false;
}

bool Display::screenshotWritten() const { return impl_->screenshotOk; }
bool Display::vsyncClaimed() const { return impl_->vsync; }

// Returns 0 when SDL cannot tell the window's display or its mode.
int Display::refreshRate() const {
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(impl_->window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    return mode.refresh_rate;
}

int Display::width() const { return impl_->width; }
int Display::height() const { return impl_->height; }
const FrameStats& Display::stats() const { return impl_->stats; }
bool Display::gles() const { return impl_->gles; }
int Display::samples() const { return impl_->gl->scene.samples(); }
GraphicsPreset Display::preset() const { return impl_->preset; }
// The scene's size is worked out by the scene renderer from the window's and may differ from it.
int Display::sceneWidth() const { return impl_->gl->scene.sceneSize(impl_->width, impl_->height).first; }
int Display::sceneHeight() const { return impl_->gl->scene.sceneSize(impl_->width, impl_->height).second; }

}  // namespace engine::platform
