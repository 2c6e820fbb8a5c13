#pragma once
// Laying out a text with inline <sprite name="..."> tags and <color=#RRGGBB>...</color>
// spans (the debug console's red and blue lines): words and pictures flow
// into lines no wider than a limit (a word wider than the limit stands alone), and
// each line is aligned left, centred or right. Measuring is handed in, so layout
// needs no font and runs in tests as plain data.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Components.h"

namespace Kestrix {

struct TextToken {
    enum class Kind { Word, Space, Sprite, Break, ColorOn, ColorOff };
    Kind kind = Kind::Word;
    std::string content;  // the word, the sprite's asset name, or "#RRGGBB" (ColorOn)
    friend bool operator==(const TextToken&, const TextToken&) = default;
};

// Splits `text` into words, single spaces, sprite tags, colour tags and line breaks ("\n").
// A malformed tag is kept as ordinary text.
std::vector<TextToken> ParseTextTokens(std::string_view text);

struct TextMetrics {
    std::function<float(const std::string&)> width;         // of a run of text, pixels
    std::function<float(const std::string&)> spriteAspect;  // width / height of a sprite
    float lineHeight = 0;                                   // pixels
    float spriteScale = 0.9f;                               // sprite height / line height
};

struct TextRun {
    enum class Kind { Text, Sprite };
    Kind kind = Kind::Text;
    std::string content;  // text of the run, or the sprite's name
    std::string color;    // "#RRGGBB" inside a colour tag; empty: the text's own colour
    float x = 0, y = 0;   // top-left, relative to the block's top-left
    float width = 0, height = 0;
};

struct TextBlock {
    std::vector<TextRun> runs;
    float width = 0;   // of the widest line
    float height = 0;  // lines x line height
    float widestWord = 0;
};

// `maxWidth` <= 0: no wrapping. Lines are aligned within the block's own width.
TextBlock LayoutText(const std::vector<TextToken>& tokens, const TextMetrics& metrics,
                     float maxWidth, Text::Align align);

// How much of one line's height a text may stand out of its rectangle (the font's line
// gap is mostly empty) before it is drawn smaller.
constexpr float LINE_GAP_SLACK = 0.15f;
constexpr int MIN_FONT_PIXELS = 6;

// The font's measures at a pixel size; none when the font cannot be had.
using MetricsAtSize = std::function<std::optional<TextMetrics>(int px)>;

// Lays the text out at the largest size up to `px` that fits a `maxW` x `maxH` rectangle
// (<= 0: unbounded): wrapped at the width with no word wider than it (`wrap`), or on its
// own lines no wider than it (not `wrap`: only "\n" breaks them); the lines no taller
// than the height with LINE_GAP_SLACK. A few smaller sizes are tried, never below
// MIN_FONT_PIXELS; `px` becomes the size laid out at. An empty block when the font
// cannot be had.
TextBlock FitText(const std::vector<TextToken>& tokens, const MetricsAtSize& metricsAt, int& px,
                  float maxW, float maxH, Text::Align align, bool wrap = true);

}  // namespace Kestrix
