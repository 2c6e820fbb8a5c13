// The window on SDL's offscreen driver: SDL events become plain window events, and
// a screenshot holds the letterboxed canvas.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "Offscreen.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix {
namespace {

using T = WindowEvent::Type;

// Opens a hidden, software-drawn window of 1136 x 852 for each test. Tests push SDL events into
// the queue and read them back through PollEvents as plain window events. The start-up events are
// drained first, since they would otherwise be mixed with the ones a test pushes.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetSink(&log);
        SdlWindow::Options options;
        options.width = 1136;
        options.height = 852;
        options.software = true;
        options.hidden = true;
        std::string error;
        window = SdlWindow::Open(options, error);
        ASSERT_NE(window, nullptr) << error;
        window->PollEvents();  // the window's own start-up events
    }
    void TearDown() override {
        // The window is closed before the process-wide state is reset, while the log sink set in
        // SetUp is still in place.
        window.reset();
        ProcessState::ResetAll();
    }

    MemoryLogSink log;
    std::unique_ptr<SdlWindow> window;
};

// `which` names the mouse the event came from. SDL_TOUCH_MOUSEID there marks a mouse event that
// SDL made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Only the key symbol is filled in; the scancode, modifiers and repeat flag stay zero, so the
// event reads as a first, unmodified press.
SDL_Event KeyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event WindowChange(Uint8 change) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = change;
    return e;
}

// `x` and `y` are fractions of the window from 0 to 1, as SDL reports touches, and not pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// `name` becomes the end of the test's name, so it must be unique and made of letters and digits
// only. `out` lists just the types expected, in order.
struct EventCase {
    const char* name;
    std::vector<SDL_Event> in;
    std::vector<T> out;
};

class WindowEvents : public WindowTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(WindowEvents, BecomePlainEvents) {
    // Copies each event because SDL_PushEvent takes a pointer to a non-const event, while the
    // parameter is const.
    for (SDL_Event e : GetParam().in) SDL_PushEvent(&e);
    std::vector<T> types;
    for (const WindowEvent& e : window->PollEvents()) {
        // Resized events can come from the window itself and not from the case's input, so they
        // are left out of the comparison.
        if (e.type != T::Resized) types.push_back(e.type);
    }
    EXPECT_EQ(types, GetParam().out);
}

// Inputs the game has no use for vanish without a placeholder: four keys go in and three come out,
// because Q is not a game key. A second finger is dropped on its way down and up, so it cannot end
// the first finger's press.
INSTANTIATE_TEST_SUITE_P(
    Inputs, WindowEvents,
    ::testing::Values(
        EventCase{"MouseClick",
                  {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Mouse(SDL_MOUSEBUTTONUP, 10, 20)},
                  {T::PointerDown, T::PointerUp}},
        EventCase{"TouchCopiesOfTheMouseAreDropped",
                  {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID)},
                  {}},
        EventCase{"OnlyTheFirstFingerPlays",
                  {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f),
                   Finger(SDL_FINGERUP, 2, 0.1f, 0.1f), Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)},
                  {T::PointerDown, T::PointerUp}},
        EventCase{"EscapeIsTheBackKey",
                  {KeyDown(SDLK_ESCAPE), KeyDown(SDLK_AC_BACK)},
                  {T::Back, T::Back}},
        EventCase{"GameKeys",
                  {KeyDown(SDLK_SPACE), KeyDown(SDLK_b), KeyDown(SDLK_8), KeyDown(SDLK_q)},
                  {T::KeyDown, T::KeyDown, T::KeyDown}},
        EventCase{
            "FocusAndMinimisePauseAndResume",
            {WindowChange(SDL_WINDOWEVENT_FOCUS_LOST), WindowChange(SDL_WINDOWEVENT_FOCUS_GAINED),
             WindowChange(SDL_WINDOWEVENT_MINIMIZED), WindowChange(SDL_WINDOWEVENT_RESTORED)},
            {T::Pause, T::Resume, T::Pause, T::Resume}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, PointerAndKeyValuesCarryOver) {
    SDL_Event down = Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
    SDL_Event eight = KeyDown(SDLK_8);
    SDL_PushEvent(&down);
    SDL_PushEvent(&eight);
    const auto events = window->PollEvents();
    ASSERT_EQ(events.size(), 2u);
    // Touch fractions are scaled to output pixels: with an output of 1136 x 852, (0.25, 0.5)
    // becomes (284, 426).
    EXPECT_FLOAT_EQ(events[0].point.x, 0.25f * static_cast<float>(window->OutputWidth()));
    EXPECT_FLOAT_EQ(events[0].point.y, 0.5f * static_cast<float>(window->OutputHeight()));
    // DigitIndex counts from zero, so the 8 key gives 7.
    EXPECT_EQ(DigitIndex(events[1].key), 7);
}

TEST_F(WindowTest, TheWheelCarriesItsTurnAndThePointer) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    wheel.wheel.preciseY = -2;
    wheel.wheel.mouseX = 300;
    wheel.wheel.mouseY = 400;
    SDL_Event flipped = wheel;
    // A flipped wheel reports its turn with the opposite sign, so the same -2 has to come out as
    // 2.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_Event sideways = wheel;
    sideways.wheel.y = 0;
    sideways.wheel.preciseY = 0;
    sideways.wheel.x = 1;
    for (SDL_Event* e : {&wheel, &flipped, &sideways}) SDL_PushEvent(e);
    std::vector<WindowEvent> events;
    for (const WindowEvent& e : window->PollEvents()) {
        if (e.type == T::Wheel) events.push_back(e);
    }
    ASSERT_EQ(events.size(), 2u) << "a sideways turn scrolls nothing";
    EXPECT_FLOAT_EQ(events[0].notches, -2);
    EXPECT_FLOAT_EQ(events[1].notches, 2);
    // The mouse position is given in window units and the event's point in output pixels. The two
    // differ on a high-density display; otherwise the scale is 1.
    const float scale = static_cast<float>(window->OutputWidth()) / 1136.0f;
    EXPECT_FLOAT_EQ(events[0].point.x, 300 * scale);
    EXPECT_FLOAT_EQ(events[0].point.y, 400 * scale);
}

TEST_F(WindowTest, TheScreenIsTheWindowsPixels) {
    const Device::Screen screen = window->Screen();
    EXPECT_EQ(screen.width, 1136);
    EXPECT_EQ(screen.height, 852);
    EXPECT_TRUE(Device::IsTabletScreen(screen));
}

// The default window on a smaller screen: shrunk to fit, its shape kept.
TEST(WindowSize, ShrinksToFitTheScreenKeepingItsShape) {
    // The window's wanted size, the space there is for it, and the size expected.
    struct Case {
        int w, h, maxW, maxH, wantW, wantH;
    };
    for (const Case& c :
         {Case{1136, 852, 1280, 800, 1066, 800},  // a tablet on 1280 x 800
          Case{1136, 640, 1024, 768, 1024, 576}, Case{1136, 640, 1920, 1080, 1136, 640},
          Case{1136, 852, 0, 0, 1136, 852}}) {
        // The tighter side sets the scale and fractions are cut off: 1136 x 852 in 1280 x 800 is
        // held by its height, and 1136 * 800 / 852 = 1066.7 gives 1066. A larger screen does not
        // enlarge the window, and a limit of 0 x 0 leaves the size as it is.
        const auto [w, h] = SdlWindow::FitWithin(c.w, c.h, c.maxW, c.maxH);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}

TEST_F(WindowTest, AScreenshotHoldsTheLetterboxedCanvas) {
    Scene scene;
    scene.Root().size = {1136, 640};
    Node& fill = scene.Root().CreateChild("fill");
    // A node's position is its centre, so half the canvas size together with the full size covers
    // the canvas exactly.
    fill.position = {568, 320};
    fill.size = {1136, 640};
    fill.AddComponent<Image>().sprite = "dialog_scrim";
    SdlRenderer::Options look;
    look.artDir = KESTRIX_SOURCE_DIR "/content/art";
    look.fontFile = KESTRIX_FONT_FILE;
    // Local to the test, so it is destroyed before TearDown closes the window whose SDL renderer
    // it draws with.
    SdlRenderer renderer(window->Renderer(), look);
    // The canvas fits the width at scale 1, which leaves 852 - 640 = 212 rows, or a bar of 106
    // above and below. The canvas takes rows 106 to 745, so the probes at 50 and 800 fall in the
    // bars and 426 in the middle.
    renderer.Draw(scene.BuildDrawList(),
                  CanvasView::Fit({1136, 640}, window->OutputWidth(), window->OutputHeight()));
    const auto file = Testing::ArtifactDirectory() / "window_letterbox.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window->SaveScreenshot(file));
    SDL_Surface* shot = IMG_Load(file.c_str());
    ASSERT_NE(shot, nullptr);
    // Converted to a known 32-bit format, because the loaded image may come in another one and the
    // lambda below reads whole 32-bit pixels.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    // Rows are `pitch` bytes apart, which may be more than width times four, so the row is found
    // in bytes before `x` indexes pixels. The mask drops alpha.
    auto pixel = [rgb](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                 y * rgb->pitch)[x] &
               0xFFFFFFu;
    };
    EXPECT_EQ(rgb->w, 1136);
    EXPECT_EQ(rgb->h, 852);
    EXPECT_EQ(pixel(568, 426), 0xFFFFFFu);   // the canvas
    // The lowest byte is the blue channel; the limit of 40 accepts a dark bar that is not pure
    // black.
    EXPECT_LT(pixel(568, 50) & 0xFF, 40u);   // the bar above it
    EXPECT_LT(pixel(568, 800) & 0xFF, 40u);  // and below
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(shot);
}

}  // namespace
}  // namespace Kestrix
