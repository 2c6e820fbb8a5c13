#pragma once
// FontSet: the fonts texts are drawn in, opened at the pixel sizes asked for, and the
// measures of texts laid out in them. A run made only of ASCII (numbers above all) is
// drawn in the numeral font when one is named: the CJK font has no bold, and its digits
// would stand thin beside the game's bold Latin letters.
//
// Owns SDL_ttf's initialisation and every font it opened for its lifetime. A font that
// cannot be opened is reported once; without the text font nothing is measured or drawn.
// Thread safety: one thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/sdl/TextLayout.h"

typedef struct _TTF_Font TTF_Font;

namespace Kestrix {

class FontSet {
  public:
    static constexpr const char* LOG_TAG = "FontSet";

    // `numeralFontFile` empty: every run in `fontFile`.
    FontSet(std::filesystem::path fontFile, std::filesystem::path numeralFontFile = {});
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The font `run` is drawn in at `px` pixels; with `outline` > 0, drawing only an
    // outline that wide. Null when there is no text font.
    TTF_Font* ForRun(const std::string& run, int px, int outline = 0);
    // The measures of texts at `px` pixels; none without a text font. `spriteAspect`
    // gives a sprite tag's width / height.
    std::optional<TextMetrics> MetricsAt(
        int px, const std::function<float(const std::string&)>& spriteAspect);
    bool Available() { return At(24, 0, false) != nullptr; }

    // Frames number the uses of fonts: a font opened or used is stamped with the frame.
    void BeginFrame(int64_t frame) { _frame = frame; }
    // Closes every font last used before `frame`.
    void CloseUnusedSince(int64_t frame);
    size_t OpenCount() const { return _fonts.size(); }

  private:
    TTF_Font* At(int px, int outline, bool numeral);

    std::filesystem::path _fontFile, _numeralFontFile;
    bool _ttf = false;
    bool _fontFailed = false;
    using Key = std::tuple<int, int, bool>;  // pixel size, outline, numeral font
    struct OpenFont {
        TTF_Font* font = nullptr;
        int64_t lastFrame = 0;  // the last frame that laid out or drew a text in it
    };
    std::map<Key, OpenFont> _fonts;
    int64_t _frame = 0;
};

}  // namespace Kestrix
