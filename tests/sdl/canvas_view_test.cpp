// The reference canvas scaled into the window, with letterboxing.
#include <gtest/gtest.h>

#include "platform/sdl/CanvasView.h"

namespace Kestrix {
namespace {

// The canvas is in canvas units, the window size and the offset in pixels; scale and offset are
// the expected results.
struct FitCase {
    const char* name;
    Vec2 canvas;
    int width, height;
    float scale;
    Vec2 offset;
};

class CanvasViewFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CanvasViewFit, ScalesUniformlyAndCentresWithBars) {
    const FitCase& c = GetParam();
    const CanvasView view = CanvasView::Fit(c.canvas, c.width, c.height);
    EXPECT_FLOAT_EQ(view.scale, c.scale);
    EXPECT_FLOAT_EQ(view.offset.x, c.offset.x);
    EXPECT_FLOAT_EQ(view.offset.y, c.offset.y);
    // Going to pixels and back must return the same point, so scale and offset are undone in the
    // right order.
    const Vec2 back = view.ToCanvas(view.ToPixels({100, 200}));
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 200, 1e-3);
}

// The tighter side sets the scale and the rest is split into two bars: 852 - 640 leaves 106 above
// and below, 1704 - 1136 leaves 284 left and right. In the last case the height limits the scale
// to about 0.751, leaving about 141 on either side.
INSTANTIATE_TEST_SUITE_P(
    Windows, CanvasViewFit,
    ::testing::Values(FitCase{"PhoneExact", {1136, 640}, 1136, 640, 1, {0, 0}},
                      FitCase{"PhoneDouble", {1136, 640}, 2272, 1280, 2, {0, 0}},
                      FitCase{"PhoneInTallWindow", {1136, 640}, 1136, 852, 1, {0, 106}},
                      FitCase{"PhoneInWideWindow", {1136, 640}, 1704, 640, 1, {284, 0}},
                      FitCase{"TabletHalf", {1136, 852}, 568, 426, 0.5f, {0, 0}},
                      FitCase{"TabletInPhoneWindow",
                              {1136, 852},
                              1136,
                              640,
                              640.0f / 852,
                              {(1136 - 1136 * 640.0f / 852) / 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasView, PointsInTheBarsAreOutsideTheCanvas) {
    // The canvas covers rows 106 to 746, so 50 and 800 fall in the bars.
    const CanvasView view = CanvasView::Fit({1136, 640}, 1136, 852);
    EXPECT_FALSE(view.InsideCanvas({568, 50}));
    EXPECT_TRUE(view.InsideCanvas({568, 426}));
    EXPECT_FALSE(view.InsideCanvas({568, 800}));
}

}  // namespace
}  // namespace Kestrix
