/*
 * Draws text items by laying them out in pixels and painting each run as a quad in the item's
 * local space. Draw scales the rectangle and font size by the transform, takes a layout from the
 * cache or has one fitted, then paints the runs with textures from the TextureCache, or through
 * the picture callback for sprites. Layouts are in pixels and quads in local units, so positions
 * are divided by the scale before the transform multiplies it back in. BeginFrame comes before the
 * drawing, since its frame number stamps the layouts that Sweep ages.
 */
#include "platform/sdl/TextPainter.h"

#include <cmath>
#include <utility>

#include "platform/sdl/SdlDrawing.h"

namespace Kestrix {

using SdlDrawing::Channel;
using SdlDrawing::DrawQuad;
using SdlDrawing::HexColor;
using SdlDrawing::Texture;

TextPainter::TextPainter(SDL_Renderer* renderer, TextureCache& textures, Pictures& pictures,
                         FontSet& fonts, SpritePainter sprites)
    : _renderer(renderer),
      _textures(textures),
      _pictures(pictures),
      _fonts(fonts),
      _sprites(std::move(sprites)) {}

// The item's text laid out at the largest size up to `px` that fits the rectangle.
TextBlock TextPainter::Layout(const DrawItem& item, int& px, float maxW, float maxH) {
    // A picture without a known size, or with no height, counts as square, which also avoids a
    // division by zero.
    auto aspect = [this](const std::string& name) {
        auto size = _pictures.NaturalSize(name);
        return size && size->y > 0 ? size->x / size->y : 1.0f;
    };
    // The inner lambda holds `aspect` by reference, so it may only be called while this function
    // runs.
    return FitText(
        ParseTextTokens(item.text),
        [this, &aspect](int size) { return _fonts.MetricsAt(size, aspect); }, px, maxW, maxH,
        item.align, item.wrap);
}

// The key holds the size asked for, not the size that fitted, so a text that had to shrink is
// found again without another fitting. Rectangles are rounded to whole pixels: widths of 199.8 and
// 200.4 both give 200 and share the layout made first.
const TextPainter::LaidOut* TextPainter::LayoutFor(const DrawItem& item, int px, float rectW,
                                                   float rectH) {
    std::string key = item.text;
    key += '\x1f';
    key += std::to_string(px) + ',' + std::to_string(std::lround(rectW)) + ',' +
           std::to_string(std::lround(rectH)) + ',' + std::to_string(static_cast<int>(item.align)) +
           (item.wrap ? "" : ",1");
    auto it = _layouts.find(key);
    if (it == _layouts.end()) {
        LaidOut laid;
        laid.px = px;
        // `laid.px` goes in as the size asked for and comes out as the size that fitted; Draw must
        // fetch its textures at the latter.
        laid.block = Layout(item, laid.px, rectW, rectH);
        it = _layouts.emplace(std::move(key), std::move(laid)).first;
    }
    it->second.lastFrame = _frame;
    // Map elements stay in place when others are added, so the pointer holds until Sweep erases
    // the entry.
    return &it->second;
}

void TextPainter::Draw(const DrawItem& item, const Affine& m, Color tint,
                       SdlRenderer::Stats& stats) {
    // The square root of the area scale serves as one scale for both axes: stretching by 2 and 8
    // gives 4, and rotation or mirroring changes nothing.
    const float k = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    // Later steps divide by k, so a transform that flattens the item ends here.
    if (k <= 1e-4f) return;
    const int size = static_cast<int>(std::lround(item.fontSize * k));
    if (size < 2) return;
    const float rectW = (item.rectMax.x - item.rectMin.x) * k;
    const float rectH = (item.rectMax.y - item.rectMin.y) * k;
    const LaidOut* laid = LayoutFor(item, size, rectW, rectH);
    const TextBlock& block = laid->block;
    if (block.runs.empty()) return;
    // The block in the rectangle: aligned horizontally, centred vertically (pixels).
    float x0 = (rectW - block.width) / 2;
    if (item.align == Text::Align::Left) x0 = 0;
    if (item.align == Text::Align::Right) x0 = rectW - block.width;
    // Negative when the block is taller than the rectangle: 44 pixels in 40 gives -2, so it stands
    // out equally above and below.
    const float y0 = (rectH - block.height) / 2;
    const int outline = static_cast<int>(std::lround(item.outlineWidth * k));
    for (const TextRun& run : block.runs) {
        const Vec2 lo{item.rectMin.x + (x0 + run.x) / k, item.rectMin.y + (y0 + run.y) / k};
        if (run.kind == TextRun::Kind::Sprite) {
            // White keeps the picture's own colours; only the text's opacity carries over.
            Color white{1, 1, 1, tint.a};
            _sprites(run.content, lo, {lo.x + run.width / k, lo.y + run.height / k}, m, white,
                     stats);
            continue;
        }
        // The outline first, under the letters: the same run drawn `outline` pixels
        // bolder, so it starts that much further up and left.
        if (outline > 0) {
            // The texture is made opaque and the opacity applied when drawing, so a fading text
            // keeps using one texture.
            const Color o = item.outlineColor;
            const SDL_Color oc{Channel(o.r), Channel(o.g), Channel(o.b), 255};
            if (const Texture* t = _textures.TextRun(run.content, laid->px, outline, oc, stats)) {
                const Vec2 olo{lo.x - static_cast<float>(outline) / k,
                               lo.y - static_cast<float>(outline) / k};
                const Vec2 ohi{olo.x + static_cast<float>(t->width) / k,
                               olo.y + static_cast<float>(t->height) / k};
                DrawQuad(_renderer, *t, olo, ohi, m, {1, 1, 1, tint.a * o.a});
            }
        }
        // The colour is in the texture: blits without colour modulation are much faster.
        const Color own = run.color.empty() ? tint : HexColor(run.color, tint);
        const SDL_Color color{Channel(own.r), Channel(own.g), Channel(own.b), 255};
        const Texture* t = _textures.TextRun(run.content, laid->px, 0, color, stats);
        if (!t) continue;
        // The quad takes the texture's size, not the run's laid out width, so the letters are not
        // stretched.
        const Vec2 hi{lo.x + static_cast<float>(t->width) / k,
                      lo.y + static_cast<float>(t->height) / k};
        DrawQuad(_renderer, *t, lo, hi, m, {1, 1, 1, tint.a});
    }
}

void TextPainter::Sweep() {
    // A layout last drawn in frame 100 goes in frame 221, when its age of 121 first exceeds
    // TEXT_MAX_AGE.
    std::erase_if(_layouts, [this](const auto& entry) {
        return _frame - entry.second.lastFrame > TextureCache::TEXT_MAX_AGE;
    });
}

}  // namespace Kestrix
