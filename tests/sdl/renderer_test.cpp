// The renderer executing small draw lists: pictures (and their kept borders), placeholders for
// missing ones, opacity and tint, rotation, drawing order, masks, sprite tags and the letterbox
// bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Offscreen.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/Renderer.h"

namespace Kestrix {
namespace {

using Testing::Offscreen;
using Testing::Rgb;

// A plain white square picture, tinted by the tests.
constexpr const char* WHITE = "dialog_scrim";

// Tests build nodes in the scene, Draw renders them into a 400 x 300 offscreen picture, and the
// checks read its pixels back. Canvas and picture have the same size unless a test says otherwise,
// so a canvas unit is a pixel and expected positions can be worked out from the nodes' numbers.
class RendererTest : public ::testing::Test {
  protected:
    RendererTest() : target(400, 300), renderer(target.Renderer(), Look()) {
        Log::SetSink(&log);
        scene.Root().size = {400, 300};
    }
    ~RendererTest() override { ProcessState::ResetAll(); }

    // Static because the constructor's initializer list calls it. The black letterbox colour is
    // what the tests expect in the bars.
    static SdlRenderer::Options Look() {
        SdlRenderer::Options options;
        options.artDir = KESTRIX_SOURCE_DIR "/content/art";
        options.fontFile = KESTRIX_FONT_FILE;
        options.letterbox = Color::Black();
        return options;
    }

    // `at` is the square's centre: at x 100 with width 80 it covers 60 to 140. For a child of
    // another node it counts from that parent's centre.
    Node& Square(Node& parent, const std::string& name, Vec2 at, Vec2 size, Color color,
                 const std::string& sprite = WHITE) {
        Node& node = parent.CreateChild(name);
        node.position = at;
        node.size = size;
        auto& image = node.AddComponent<Image>();
        image.sprite = sprite;
        image.color = color;
        return node;
    }

    // Pixels of the rectangle [x0, x1) x [y0, y1) in the coin's gold.
    int GoldPixels(int x0, int y0, int x1, int y1) const {
        int gold = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb p = target.Pixel(x, y);
                // The blue limit rejects white and the placeholder's magenta, the red limit
                // rejects the black background.
                gold += p.r > 200 && p.g > 140 && p.b < 120 ? 1 : 0;
            }
        }
        return gold;
    }

    // `canvas` sets only the view; a test that passes another shape also changes the root's size
    // itself.
    void Draw(Vec2 canvas = {400, 300}) {
        renderer.Draw(scene.BuildDrawList(),
                      CanvasView::Fit(canvas, target.Width(), target.Height()));
    }

    MemoryLogSink log;
    Scene scene;
    // Declared before the renderer, which is built on the target's SDL renderer: members are built
    // in this order and destroyed in reverse, so the target outlives it.
    Offscreen target;
    SdlRenderer renderer;
};

// Compares channel by channel, so that rounding in blends does not matter: 128 with the default
// tolerance accepts 116 to 140.
bool Near(Rgb p, int r, int g, int b, int tolerance = 12) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

TEST_F(RendererTest, DrawsAPictureWithItsTintInItsRectangle) {
    Square(scene.Root(), "a", {100, 100}, {80, 60}, {1, 0, 0, 1});
    Draw();
    EXPECT_TRUE(Near(target.Pixel(100, 100), 255, 0, 0));
    // The square covers x 60 to 140 and y 70 to 130, so 62 is just inside, while 57 here and y 135
    // below are just outside.
    EXPECT_TRUE(Near(target.Pixel(62, 100), 255, 0, 0));
    EXPECT_TRUE(Near(target.Pixel(57, 100), 0, 0, 0));
    EXPECT_TRUE(Near(target.Pixel(100, 135), 0, 0, 0));
}

// A frame stretched tall keeps its rim where its picture has it (6 of 96 units in from
// the edge) instead of moving it in with the height.
TEST_F(RendererTest, APictureWithAKeptBorderKeepsItsRimWidthWhenStretched) {
    Node& frame =
        Square(scene.Root(), "frame", {200, 150}, {100, 280}, Color::White(), "highlight_outline");
    frame.GetComponent<Image>()->border = 32;
    Draw();
    // The frame covers x 150 to 250 and y 10 to 290, so both probes lie 6 pixels in from an edge:
    // one from the top, one from the left.
    const Rgb top = target.Pixel(200, 10 + 6), side = target.Pixel(150 + 6, 150);
    EXPECT_GT(top.r, 150) << "the top line, as near the edge as the side's";
    EXPECT_GT(side.r, 150);
    EXPECT_TRUE(Near(target.Pixel(200, 10 + 26), 0, 0, 0, 40)) << "no line moved inwards";
}

TEST_F(RendererTest, AMissingPictureIsAPlaceholderAndLoggedOnceByName) {
    Square(scene.Root(), "missing", {200, 150}, {64, 64}, Color::White(), "no_such_picture");
    Draw();
    // The second frame asks for the missing picture again; the count of one below shows that it is
    // not reported each time.
    Draw();
    bool magenta = false;
    // Scans a whole row because the placeholder need not be magenta everywhere; one such pixel is
    // enough.
    for (int x = 170; x < 230; ++x) magenta = magenta || Near(target.Pixel(x, 140), 255, 0, 255);
    EXPECT_TRUE(magenta);
    EXPECT_EQ(log.Count("Picture not found: no_such_picture"), 1);
}

TEST_F(RendererTest, OpacityGroupsBlendWithWhatIsBelow) {
    Node& group = Square(scene.Root(), "half", {200, 150}, {100, 100}, {1, 1, 1, 1});
    group.AddComponent<CanvasGroup>().alpha = 0.5f;
    Draw();
    // White at half opacity over black: 255 * 0.5 is about 128.
    EXPECT_TRUE(Near(target.Pixel(200, 150), 128, 128, 128));
}

TEST_F(RendererTest, RotationTurnsThePictureAboutItsPivot) {
    Node& square = Square(scene.Root(), "turned", {200, 150}, {100, 100}, Color::White());
    square.rotation = 45;
    Draw();
    // Half the side is 50, half the diagonal about 71. A point 60 to the right is therefore inside
    // only after the turn, and the point 45 across and 45 down, about 64 from the centre, is
    // inside only before it, since a side now faces that way at distance 50.
    EXPECT_TRUE(Near(target.Pixel(200 + 60, 150), 255, 255, 255, 40));  // a corner now points right
    EXPECT_TRUE(Near(target.Pixel(200 + 45, 150 + 45), 0, 0, 0, 40));   // the old corner is empty
}

TEST_F(RendererTest, HigherDrawingOrderIsOnTopWhateverTheTreeOrder) {
    // Created first, so by tree order alone the green square would cover it.
    Node& top = Square(scene.Root(), "top", {200, 150}, {100, 100}, {0, 0, 1, 1});
    top.SetDrawOrder(5);
    Square(scene.Root(), "under", {200, 150}, {100, 100}, {0, 1, 0, 1});
    Draw();
    EXPECT_TRUE(Near(target.Pixel(200, 150), 0, 0, 255));
}

TEST_F(RendererTest, AMaskCutsItsSubtreeToItsRectangle) {
    Node& window = scene.Root().CreateChild("window");
    window.position = {100, 150};
    window.size = {100, 100};
    window.AddComponent<Mask>();
    // Counted from the window's centre at 100, this puts the child's centre at x 200, so it would
    // cover 50 to 350. The window ends at 150: the probes at 160 and 280 hit the child but lie
    // outside the mask.
    Square(window, "wide", {100, 0}, {300, 60}, Color::White());
    Draw();
    EXPECT_TRUE(Near(target.Pixel(120, 150), 255, 255, 255));
    EXPECT_TRUE(Near(target.Pixel(160, 150), 0, 0, 0));  // right of the mask's edge at 150
    EXPECT_TRUE(Near(target.Pixel(280, 150), 0, 0, 0));
}

TEST_F(RendererTest, TextDrawsItsSpriteTagsAsPictures) {
    Node& label = scene.Root().CreateChild("label");
    label.position = {200, 150};
    label.size = {300, 60};
    auto& text = label.AddComponent<Text>();
    text.text = "<sprite name=\"coin_icon\">";
    text.fontSize = 48;
    Draw();
    // The text holds nothing but the tag, so gold pixels here mean that the coin's picture was
    // drawn.
    EXPECT_GT(GoldPixels(150, 125, 250, 175), 300);
}

TEST_F(RendererTest, TextIsDrawnInItsColourAndShrinksToFitItsRectangle) {
    Node& label = scene.Root().CreateChild("label");
    label.position = {200, 150};
    label.size = {120, 40};
    auto& text = label.AddComponent<Text>();
    text.text = "WWWWWWWWWW";
    text.fontSize = 40;
    text.color = Color::White();
    Draw();
    // The label covers x 140 to 260 and y 130 to 170. The two counts after this one start 2 pixels
    // outside its left and right edges, which leaves room for soft letter edges.
    EXPECT_GT(target.CountBrighter(140, 130, 260, 170, 200), 200);
    EXPECT_EQ(target.CountBrighter(0, 0, 138, 300, 60), 0);  // nothing spills left of the rectangle
    EXPECT_EQ(target.CountBrighter(262, 0, 400, 300, 60), 0);
}

TEST_F(RendererTest, TheCanvasIsLetterboxedInAWindowOfAnotherShape) {
    Square(scene.Root(), "fill", {200, 75}, {400, 150}, Color::White());
    // The root must take the canvas's shape too, since Draw changes only the view.
    scene.Root().size = {400, 150};
    Draw({400, 150});  // a 400 x 150 canvas in the 400 x 300 picture: bars above and below
    // The canvas fits at scale 1, which leaves (300 - 150) / 2 = 75 rows of bar on each side: rows
    // 40 and 260 are in the bars, row 150 in the canvas.
    EXPECT_TRUE(Near(target.Pixel(200, 40), 0, 0, 0));
    EXPECT_TRUE(Near(target.Pixel(200, 150), 255, 255, 255));
    EXPECT_TRUE(Near(target.Pixel(200, 260), 0, 0, 0));
}

TEST_F(RendererTest, RectanglesThatMeetOnTheCanvasMeetInPixelsAtAnyScale) {
    // A 300 x 225 canvas in the 400 x 300 picture: the strips' edges fall between pixels.
    const Vec2 canvas{300, 225};
    scene.Root().size = canvas;
    Square(scene.Root(), "white", canvas * 0.5f, canvas, Color::White());
    constexpr int STRIPS = 17;
    // 225 / 17 is about 13.24 units, or 17.65 pixels at the view's scale of 4/3, so the strips'
    // edges miss the pixel rows.
    const float h = canvas.y / STRIPS;
    for (int k = 0; k < STRIPS; ++k) {
        Square(scene.Root(), "strip" + std::to_string(k), {canvas.x / 2, (k + 0.5f) * h},
               {canvas.x, h}, {0, 0, 0, 0.5f}, Image::FLAT_COLOR);
    }
    Draw(canvas);
    for (int y = 0; y < target.Height(); ++y) {
        // Half-black over white gives 128. A gap between two strips would leave a row at 255, and
        // an overlap would dim it twice, to about 64.
        EXPECT_TRUE(Near(target.Pixel(200, y), 128, 128, 128)) << "row " << y;  // dimmed once
    }
}

TEST_F(RendererTest, AnOutlinedTextHasItsOutlineColourAroundTheLetters) {
    // A light background, so that neither it nor the white letters count as dark.
    Square(scene.Root(), "Cream", {200, 150}, {400, 300}, {1, 0.97f, 0.88f, 1});
    Node& label = scene.Root().CreateChild("Label");
    label.position = {200, 150};
    label.size = {380, 120};
    auto& text = label.AddComponent<Text>();
    text.text = "IIII";
    text.fontSize = 90;
    text.color = Color::White();
    Draw();
    // Pixels past the low threshold but not past the high one are the dark ones. The same sum is
    // taken with the outline, so the two results can be compared.
    const int darkWithout =
        target.CountBrighter(0, 0, 400, 300, 0) - target.CountBrighter(0, 0, 400, 300, 120);
    text.outlineWidth = 4;
    text.outlineColor = Color::Black();
    Draw();
    const int darkWith =
        target.CountBrighter(0, 0, 400, 300, 0) - target.CountBrighter(0, 0, 400, 300, 120);
    EXPECT_EQ(darkWithout, 0) << "white on cream: nothing dark";
    EXPECT_GT(darkWith, 500) << "the outline";
}

TEST_F(RendererTest, AFrameIsTheSameAsTheLastOnlyWithTheSameItemsInTheSameView) {
    Node& square = Square(scene.Root(), "Square", {200, 150}, {100, 100}, {1, 0, 0, 1});
    const CanvasView view = CanvasView::Fit({400, 300}, target.Width(), target.Height());
    EXPECT_FALSE(renderer.SameAsLastFrame(scene.BuildDrawList(), view)) << "nothing drawn yet";
    // The only frame drawn in this test. The comparisons do not replace it, so every later check
    // is against this picture, and undoing a change makes the frames equal again.
    renderer.Draw(scene.BuildDrawList(), view);
    EXPECT_TRUE(renderer.SameAsLastFrame(scene.BuildDrawList(), view));
    square.position.x += 1;
    EXPECT_FALSE(renderer.SameAsLastFrame(scene.BuildDrawList(), view)) << "moved";
    square.position.x -= 1;
    square.GetComponent<Image>()->color.a = 0.5f;
    EXPECT_FALSE(renderer.SameAsLastFrame(scene.BuildDrawList(), view)) << "faded";
    square.GetComponent<Image>()->color.a = 1;
    EXPECT_TRUE(renderer.SameAsLastFrame(scene.BuildDrawList(), view));
    // The items are unchanged, but a 200 x 150 window gives another view, and that alone makes the
    // frame different.
    EXPECT_FALSE(
        renderer.SameAsLastFrame(scene.BuildDrawList(), CanvasView::Fit({400, 300}, 200, 150)))
        << "another window size";
}

TEST_F(RendererTest, AFrameInWhichOnlyDecorationMovedSaysSo) {
    using C = SdlRenderer::Change;
    Node& ambient = scene.Root().CreateChild("Ambient");
    // The mark is on the parent only; the bubble below it counts as decoration through it.
    ambient.decorative = true;
    Node& bubble = Square(ambient, "Bubble", {100, 200}, {20, 20}, {1, 1, 1, 0.5f});
    Node& square = Square(scene.Root(), "Square", {200, 150}, {100, 100}, {1, 0, 0, 1});
    const CanvasView view = CanvasView::Fit({400, 300}, target.Width(), target.Height());
    // Every check below compares with this one frame, so a change that is not undone carries over
    // into the next check.
    renderer.Draw(scene.BuildDrawList(), view);
    EXPECT_EQ(renderer.ChangeSinceLastFrame(scene.BuildDrawList(), view), C::None);
    bubble.position.y -= 3;
    EXPECT_EQ(renderer.ChangeSinceLastFrame(scene.BuildDrawList(), view), C::Decoration);
    bubble.SetActive(false);
    EXPECT_EQ(renderer.ChangeSinceLastFrame(scene.BuildDrawList(), view), C::Decoration)
        << "a bubble gone";
    // The bubble is still gone here: when decoration and something else have both changed, the
    // answer is Picture.
    square.position.x += 1;
    EXPECT_EQ(renderer.ChangeSinceLastFrame(scene.BuildDrawList(), view), C::Picture);
    square.position.x -= 1;
    bubble.SetActive(true);
    // The bubble is back but still sits 3 units away from where it was drawn; without the mark on
    // its parent that shift counts as Picture.
    ambient.decorative = false;
    EXPECT_EQ(renderer.ChangeSinceLastFrame(scene.BuildDrawList(), view), C::Picture)
        << "the same motion outside decoration";
}

// What the renderer keeps between frames stays bounded by what recent frames drew: a
// session passes through many texts' sizes and many pictures.
TEST_F(RendererTest, FontsAtSizesNoTextAsksForAnyMoreAreClosed) {
    Node& label = scene.Root().CreateChild("label");
    label.position = {200, 150};
    label.size = {380, 280};
    auto& text = label.AddComponent<Text>();
    text.text = "1,250";
    text.color = Color::White();
    // Sixty sizes, 10 to 69, each drawn for a single frame.
    for (int size = 10; size < 70; ++size) {  // a score popping in and settling
        text.fontSize = static_cast<float>(size);
        Draw();
    }
    text.fontSize = 24;
    // Many frames at one size, so that the sizes above fall out of use and their fonts can be
    // closed.
    for (int frame = 0; frame < 200; ++frame) Draw();
    EXPECT_LE(renderer.CacheSizes().fonts, 2u) << "the settled size, and the one tried first";
    EXPECT_GT(target.CountBrighter(0, 0, 400, 300, 200), 20) << "the text is still drawn";
    text.fontSize = 40;  // a size closed before opens again
    Draw();
    EXPECT_GT(target.CountBrighter(0, 0, 400, 300, 200), 20);
}

TEST_F(RendererTest, APictureDrawnAtNoSizeAnyMoreLetsItsParsedFileGo) {
    const std::vector<std::string> pictures = {"coin_icon", "ball_b", "bingo_card", "button_accept",
                                               "button_close"};
    std::vector<Node*> shown;
    for (const std::string& name : pictures)
        shown.push_back(&Square(scene.Root(), name, {200, 150}, {120, 120}, Color::White(), name));
    Draw();
    // The pictures lie on top of each other at the same place and size, yet each is drawn and so
    // each has been parsed.
    EXPECT_EQ(renderer.CacheSizes().parsedPictures, pictures.size());
    // Inactive nodes leave the draw list but stay in the scene, so the pointers in `shown` remain
    // good for the redraw at the end.
    for (Node* node : shown) node->SetActive(false);
    for (int frame = 0; frame < 700; ++frame) Draw();  // longer than a picture is kept unseen
    const SdlRenderer::Caches caches = renderer.CacheSizes();
    // Both stores must empty: the textures made from a picture and the parsed file behind them.
    EXPECT_EQ(caches.pictureTextures, 0u);
    EXPECT_EQ(caches.parsedPictures, 0u);
    // Drawn again, parsed again: the picture itself, not a placeholder.
    shown.front()->SetActive(true);
    Draw();
    // The first node shows the coin, so its gold tells the real picture from a magenta
    // placeholder.
    EXPECT_GT(GoldPixels(150, 100, 250, 200), 300);
    EXPECT_FALSE(log.Contains("not found"));
}

// Under a full-canvas fill (a dialog's dim) the renderer copies what it drew before
// instead of drawing it again: every frame must still look as if drawn afresh.
class BackdropTest : public RendererTest {
  protected:
    BackdropTest() {
        // The order of creation is the order of drawing: 24 overlapping squares, then the fill
        // over the whole canvas, then a panel that stays bright above it.
        for (int i = 0; i < 24; ++i) {
            under.push_back(&Square(scene.Root(), "Under" + std::to_string(i),
                                    {20.0f + 15.0f * i, 40.0f + 9.0f * i}, {40, 30},
                                    {0.1f * (i % 10), 0.5f, 1.0f - 0.04f * i, 1}));
        }
        fill = &Square(scene.Root(), "Dim", {200, 150}, {400, 300}, {0, 0, 0, 0.6f},
                       Image::FLAT_COLOR);
        Square(scene.Root(), "Panel", {200, 150}, {120, 80}, {1, 0.9f, 0.7f, 1});
    }
    void SetDim(Color color) { fill->GetComponent<Image>()->color = color; }
    // Pixels unlike those of the same list drawn by a renderer that never drew before.
    int DifferentFromFresh(const CanvasView& view) {
        // Both renderers get this same list, so a difference can only come from what the
        // long-lived one kept from earlier frames.
        const DrawList list = scene.BuildDrawList();
        // Each call is also one more frame for `renderer`; the tests count on this when they call
        // it repeatedly to let a picture settle.
        renderer.Draw(list, view);
        Offscreen fresh(target.Width(), target.Height());
        SdlRenderer first(fresh.Renderer(), Look());
        first.Draw(list, view);
        return target.CountDifferent(fresh, 0, 0, target.Width(), target.Height(), 2);
    }

    // Pointers into the scene, which owns the nodes; the base fixture's scene outlives them.
    std::vector<Node*> under;
    Node* fill = nullptr;
};

TEST_F(BackdropTest, FramesUnderAFillLookAsIfDrawnAfresh) {
    struct Case {
        const char* name;
        Vec2 canvas;
    };
    // 400 x 200 fits the picture at scale 1 with bars of 50 rows above and below. The same
    // renderer runs both cases, so the second also starts with what the first left behind.
    for (const Case& c : {Case{"same shape", {400, 300}}, Case{"letterboxed", {400, 200}}}) {
        SCOPED_TRACE(c.name);
        const CanvasView view = CanvasView::Fit(c.canvas, target.Width(), target.Height());
        SetDim({0, 0, 0, 0.2f});
        EXPECT_EQ(DifferentFromFresh(view), 0) << "first frame";
        // Only the fill's opacity changes from frame to frame, so what lies under it can be
        // copied.
        for (float a : {0.3f, 0.45f, 0.6f}) {  // fading in over what stays
            SetDim({0, 0, 0, a});
            EXPECT_EQ(DifferentFromFresh(view), 0) << "dim " << a;
        }
        EXPECT_GT(renderer.LastFrame().backdropItems, 0) << "the copy was used";
        // The dim stays at the loop's last value, 0.6, so these frames repeat the one before.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(DifferentFromFresh(view), 0) << "dim settled";
        // The 24 squares and the dim itself make 25 items; the panel above is not among them.
        EXPECT_EQ(renderer.LastFrame().backdropItems, static_cast<int>(under.size()) + 1)
            << "the settled dim is kept with what it covers";
        SetDim({0.2f, 0.1f, 0.4f, 0.5f});  // a coloured fill is drawn, not copied
        EXPECT_EQ(DifferentFromFresh(view), 0) << "coloured";
        EXPECT_EQ(DifferentFromFresh(view), 0) << "coloured, settled";
        // The kept copy no longer matches what is under the fill. Using it would show the square
        // at its old place, so no items may come from it in this frame.
        under[5]->position.x += 30;  // something under the fill moves
        EXPECT_EQ(DifferentFromFresh(view), 0) << "moved under the fill";
        EXPECT_EQ(renderer.LastFrame().backdropItems, 0);
        // Puts the square back, so that the next case starts from the same scene.
        under[5]->position.x -= 30;
    }
}

TEST_F(BackdropTest, WithoutAFillNothingIsCopied) {
    const CanvasView view = CanvasView::Fit({400, 300}, target.Width(), target.Height());
    // Squares and panel remain and repeat unchanged for three frames; even so nothing is copied,
    // because no fill covers the canvas.
    fill->SetActive(false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DifferentFromFresh(view), 0);
    EXPECT_EQ(renderer.LastFrame().backdropItems, 0);
}

}  // namespace
}  // namespace Kestrix
