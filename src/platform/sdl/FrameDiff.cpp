/*
 * Compares draw lists item by item and sorts the difference from the remembered frame into none,
 * decoration only, or picture. Remember stores copies of the list and view, which Since and
 * SameStart then compare with the next frame's.
 */
#include "platform/sdl/FrameDiff.h"

namespace Kestrix {
namespace {

// Exact float comparison: the smallest movement counts as a change.
bool SameTransform(const Affine& x, const Affine& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// Whether `x` and `y` hold the same items once decorative ones are left out.
bool SameBesidesDecoration(const DrawList& x, const DrawList& y) {
    // Two cursors skip decorative items independently, so their number and position do not matter:
    // A, d, B matches A, B, d.
    size_t i = 0, j = 0;
    for (;;) {
        while (i < x.size() && x[i].decorative) ++i;
        while (j < y.size() && y[j].decorative) ++j;
        if (i == x.size() || j == y.size()) return i == x.size() && j == y.size();
        if (!FrameDiff::SameItem(x[i++], y[j++])) return false;
    }
}

}  // namespace

// Outline colour and clip rectangle count only while the outline or clipping is in use.
bool FrameDiff::SameItem(const DrawItem& x, const DrawItem& y) {
    return x.kind == y.kind && x.sprite == y.sprite && x.text == y.text &&
           x.fontSize == y.fontSize && x.align == y.align && x.wrap == y.wrap &&
           x.outlineWidth == y.outlineWidth &&
           (x.outlineWidth == 0 || x.outlineColor == y.outlineColor) && x.rectMin == y.rectMin &&
           x.rectMax == y.rectMax && SameTransform(x.transform, y.transform) && x.tint == y.tint &&
           x.opacity == y.opacity && x.clipped == y.clipped &&
           (!x.clipped || (x.clipMin == y.clipMin && x.clipMax == y.clipMax)) &&
           x.decorative == y.decorative;
}

// A list shorter than `end` never matches.
bool FrameDiff::SamePrefix(const DrawList& x, const DrawList& y, size_t end) {
    if (x.size() < end || y.size() < end) return false;
    for (size_t i = 0; i < end; ++i) {
        if (!SameItem(x[i], y[i])) return false;
    }
    return true;
}

bool FrameDiff::SameView(const CanvasView& x, const CanvasView& y) {
    return x.canvas == y.canvas && x.outputWidth == y.outputWidth &&
           x.outputHeight == y.outputHeight && x.scale == y.scale && x.offset == y.offset;
}

void FrameDiff::Remember(const DrawList& list, const CanvasView& view, bool complete) {
    _lastList = list;
    _lastView = view;
    _lastComplete = complete;
}

FrameDiff::Change FrameDiff::Since(const DrawList& list, const CanvasView& view) const {
    // Before the first Remember `_lastComplete` is false, so the first frame is a full change.
    // After an incomplete frame even an identical list has to be drawn again.
    if (!_lastComplete || !SameView(view, _lastView)) return Change::Picture;
    // The sizes are compared too, because a prefix match alone would miss items removed from the
    // end.
    if (list.size() == _lastList.size() && SamePrefix(list, _lastList, list.size()))
        return Change::None;
    return SameBesidesDecoration(list, _lastList) ? Change::Decoration : Change::Picture;
}

}  // namespace Kestrix
