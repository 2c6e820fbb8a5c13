#pragma once
// The reference canvas (1136 x 640 on phones, 1136 x 852 on tablets) scaled to the
// window's drawable area: uniformly, as large as fits, centred, with bars on the two
// sides that do not fit (letterboxing). Maps canvas units to output pixels and back.
#include "platform/scene/Math.h"

namespace Kestrix {

struct CanvasView {
    Vec2 canvas{1136, 640};  // reference size, canvas units
    int outputWidth = 1136;  // drawable area, pixels
    int outputHeight = 640;
    float scale = 1;  // pixels per canvas unit
    Vec2 offset;      // pixel position of the canvas's top-left corner

    static CanvasView Fit(Vec2 canvas, int outputWidth, int outputHeight);

    Vec2 ToPixels(Vec2 p) const { return {p.x * scale + offset.x, p.y * scale + offset.y}; }
    Vec2 ToCanvas(Vec2 px) const { return {(px.x - offset.x) / scale, (px.y - offset.y) / scale}; }
    // Canvas units to pixels as a transform.
    Affine Transform() const { return {scale, 0, 0, scale, offset.x, offset.y}; }
    bool InsideCanvas(Vec2 px) const {
        const Vec2 c = ToCanvas(px);
        return c.x >= 0 && c.y >= 0 && c.x <= canvas.x && c.y <= canvas.y;
    }
};

inline CanvasView CanvasView::Fit(Vec2 canvas, int outputWidth, int outputHeight) {
    CanvasView view;
    view.canvas = canvas;
    view.outputWidth = outputWidth > 0 ? outputWidth : 1;
    view.outputHeight = outputHeight > 0 ? outputHeight : 1;
    const float sx = static_cast<float>(view.outputWidth) / canvas.x;
    const float sy = static_cast<float>(view.outputHeight) / canvas.y;
    view.scale = sx < sy ? sx : sy;
    view.offset = {(static_cast<float>(view.outputWidth) - canvas.x * view.scale) / 2,
                   (static_cast<float>(view.outputHeight) - canvas.y * view.scale) / 2};
    return view;
}

}  // namespace Kestrix
