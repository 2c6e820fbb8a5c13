/*
 * Opens fonts on demand and keeps them in a map keyed by pixel size, outline width and choice of
 * font file. ForRun and MetricsAt both go through At, which stamps the entry with the current
 * frame. CloseUnusedSince frees entries by that stamp, so BeginFrame has to come before the
 * frame's lookups.
 */
#include "platform/sdl/FontSet.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "platform/Log.h"

namespace Kestrix {

FontSet::FontSet(std::filesystem::path fontFile, std::filesystem::path numeralFontFile)
    : _fontFile(std::move(fontFile)), _numeralFontFile(std::move(numeralFontFile)) {
    if (TTF_Init() != 0) {
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    std::string("Text is unavailable: ") + TTF_GetError());
    } else {
        _ttf = true;
    }
}

FontSet::~FontSet() {
    for (auto& [key, open] : _fonts) TTF_CloseFont(open.font);
    // Fonts go first: TTF_Quit shuts down the library they belong to.
    if (_ttf) TTF_Quit();
}

TTF_Font* FontSet::ForRun(const std::string& run, int px, int outline) {
    // One byte of 0x80 or above, as in any multi-byte UTF-8 character, sends the whole run to the
    // text font; an empty run counts as ASCII.
    const bool ascii = std::all_of(run.begin(), run.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return At(px, outline, ascii && !_numeralFontFile.empty());
}

std::optional<TextMetrics> FontSet::MetricsAt(
    int px, const std::function<float(const std::string&)>& spriteAspect) {
    TTF_Font* font = At(px, 0, false);
    if (!font) return std::nullopt;
    TextMetrics metrics;
    // Measures through ForRun, so a width comes from the same font the run is drawn in. The
    // closure holds `this` and must not outlive the FontSet.
    metrics.width = [this, px](const std::string& s) {
        int w = 0, h = 0;
        if (TTF_Font* used = ForRun(s, px)) TTF_SizeUTF8(used, s.c_str(), &w, &h);
        return static_cast<float>(w);
    };
    metrics.spriteAspect = spriteAspect;
    metrics.lineHeight = static_cast<float>(TTF_FontHeight(font));
    return metrics;
}

TTF_Font* FontSet::At(int px, int outline, bool numeral) {
    if (!_ttf || _fontFailed) return nullptr;
    const Key key{px, outline, numeral};
    if (auto it = _fonts.find(key); it != _fonts.end()) {
        it->second.lastFrame = _frame;
        return it->second.font;
    }
    const std::filesystem::path& file = numeral ? _numeralFontFile : _fontFile;
    TTF_Font* font = TTF_OpenFont(file.c_str(), px);
    if (!font) {
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Cannot open the font " + file.string() + ": " + TTF_GetError());
        if (!numeral) {
            // Latches for every size, so the error is logged once and not on each lookup.
            _fontFailed = true;
            return nullptr;
        }
        _numeralFontFile.clear();  // every run in the text font from now on
        return At(px, outline, false);
    }
    if (outline > 0) TTF_SetFontOutline(font, outline);
    _fonts.emplace(key, OpenFont{font, _frame});
    return font;
}

void FontSet::CloseUnusedSince(int64_t frame) {
    std::erase_if(_fonts, [frame](auto& entry) {
        if (entry.second.lastFrame >= frame) return false;
        TTF_CloseFont(entry.second.font);
        return true;
    });
}

}  // namespace Kestrix
