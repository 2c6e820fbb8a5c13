#pragma once
// FrameDiff: what a draw list changes in the picture of the frame drawn last — the
// renderer keeps the last frame's items and view here to skip a frame that would come
// out the same, and to tell whether what lies under a full-canvas fill stayed as it was.
// Two items are the same when they draw the same picture in the same place (the node
// they came from does not matter).
//
// Thread safety: main thread only.
#include <cstddef>

#include "platform/scene/Scene.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Renderer.h"

namespace Kestrix {

class FrameDiff {
  public:
    using Change = SdlRenderer::Change;

    static bool SameItem(const DrawItem& x, const DrawItem& y);
    // Whether the first `end` items of `x` and `y` are the same.
    static bool SamePrefix(const DrawList& x, const DrawList& y, size_t end);
    static bool SameView(const CanvasView& x, const CanvasView& y);

    // The frame just drawn; `complete`: no picture in it stood in for one still to be
    // drawn at its size.
    void Remember(const DrawList& list, const CanvasView& view, bool complete);
    // What drawing `list` into `view` would change (SdlRenderer::ChangeSinceLastFrame).
    Change Since(const DrawList& list, const CanvasView& view) const;
    // Whether the last frame was drawn in `view` and began with the first `end` items of
    // `list`.
    bool SameStart(const DrawList& list, size_t end, const CanvasView& view) const {
        return SameView(view, _lastView) && SamePrefix(list, _lastList, end);
    }

  private:
    DrawList _lastList;
    CanvasView _lastView;
    bool _lastComplete = false;
};

}  // namespace Kestrix
