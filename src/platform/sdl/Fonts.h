#pragma once
// The font of the game's texts for an interface language: Japanese, Korean and
// Chinese need a font with their scripts; every other language uses the game's own.
// KESTRIX_FONT in the environment overrides both.
#include <filesystem>
#include <string>

namespace Kestrix {

std::filesystem::path FontFileFor(const std::string& languageCode);
// The font of numbers and other ASCII runs for the language: the game's own bold font
// where the language's font is the CJK one (whose Latin letters and digits are thin);
// empty where the language's font draws them itself.
std::filesystem::path NumeralFontFileFor(const std::string& languageCode);

}  // namespace Kestrix
