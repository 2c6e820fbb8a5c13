// Frames with nothing new to draw: the start-up screen's rising bubbles are
// decoration, and under a dialog that dims them they hold still, so the renderer has
// the very picture of the last frame; a dialog without a dim leaves them moving.
#include <gtest/gtest.h>

#include "Offscreen.h"
#include "autoplay/HeadlessGame.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/Renderer.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {
namespace {

using Change = SdlRenderer::Change;

struct DialogCase {
    const char* name;
    DialogScreenType type;
    Change settled;  // what a frame changes once the dialog is in place
};

class IdleFrames : public ::testing::TestWithParam<DialogCase> {
  protected:
    IdleFrames() : game(Options()), target(1136, 640), renderer(target.Renderer(), Look()) {}
    ~IdleFrames() override { ProcessState::ResetAll(); }

    HeadlessGame::Options Options() {
        Log::SetSink(&log);
        HeadlessGame::Options options;
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        options.stringsDir = KESTRIX_SOURCE_DIR "/content/strings";
        return options;
    }
    static SdlRenderer::Options Look() {
        SdlRenderer::Options options;
        options.artDir = KESTRIX_SOURCE_DIR "/content/art";
        options.fontFile = KESTRIX_FONT_FILE;
        options.rasterBudgetMs = 1e6f;
        return options;
    }

    // One frame of game time, drawn; what it changed in the picture.
    Change Frame() {
        game.platform.Step();
        const DrawList list = game.platform.scene.BuildDrawList();
        const CanvasView view = CanvasView::Fit({1136, 640}, target.Width(), target.Height());
        const Change change = renderer.ChangeSinceLastFrame(list, view);
        renderer.Draw(list, view);
        return change;
    }
    // The change of the busiest of `frames` frames.
    Change Frames(int frames) {
        Change most = Change::None;
        for (int i = 0; i < frames; ++i) most = std::max(most, Frame());
        return most;
    }

    MemoryLogSink log;
    HeadlessGame game;
    Testing::Offscreen target;
    SdlRenderer renderer;
};

TEST_P(IdleFrames, OnlyTheDimmingDialogHoldsTheBubblesStill) {
    Frames(60);  // the bubbles are on their way up
    ASSERT_EQ(Frames(30), Change::Decoration) << "the bubbles alone move";
    game.dialogs.ShowDialog(GetParam().type);
    Frames(30);  // the panel pops in, the dim rises
    ASSERT_NE(game.dialogs.GetActiveDialog(), nullptr);
    ASSERT_TRUE(game.dialogs.GetActiveDialog()->Shown());
    EXPECT_EQ(Frames(60), GetParam().settled);
    game.dialogs.CloseDialog();
    Frames(30);
    EXPECT_EQ(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(Frames(30), Change::Decoration) << "the bubbles rise again";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, IdleFrames,
    ::testing::Values(DialogCase{"Consent", DialogScreenType::AnalyticsConsent, Change::None},
                      DialogCase{"NoDim", DialogScreenType::TutorialCardWheel, Change::Decoration}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Kestrix
