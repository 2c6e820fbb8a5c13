/*
 * Picks font files by language code, with KESTRIX_FONT taking precedence when it is set and not
 * empty.
 */
#include "platform/sdl/Fonts.h"

#include <cstdlib>
#include <system_error>

#include "platform/Log.h"

namespace Kestrix {

std::filesystem::path NumeralFontFileFor(const std::string& languageCode) {
    if (const char* font = std::getenv("KESTRIX_FONT"); font && *font) return {};
    const std::filesystem::path own = KESTRIX_FONT_FILE;
    // For "en" both paths are equal and the result is empty; for "ja" with the CJK font present
    // they differ and the game's own is returned.
    return FontFileFor(languageCode) == own ? std::filesystem::path() : own;
}

std::filesystem::path FontFileFor(const std::string& languageCode) {
    if (const char* font = std::getenv("KESTRIX_FONT"); font && *font) return font;
    const bool cjk = languageCode == "ja" || languageCode == "ko" || languageCode == "zh";
    if (!cjk) return KESTRIX_FONT_FILE;
    const std::filesystem::path cjkFont = KESTRIX_CJK_FONT_FILE;
    // With an error code, a failed lookup counts as a missing file instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(cjkFont, ec)) return cjkFont;
    Log::Warning("[Fonts] No font for " + languageCode + " at " + cjkFont.string() +
                 " (install fonts-wqy-microhei): its texts will show as boxes");
    return KESTRIX_FONT_FILE;
}

}  // namespace Kestrix
