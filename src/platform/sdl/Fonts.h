#pragma once
// The font of the game's texts for an interface language: Japanese, Korean and
// Chinese need a font with their scripts; every other language uses the game's own.
// KESTRIX_FONT in the environment overrides both.
#include <filesystem>
#include <string>

namespace Kestrix {

std::filesystem::path FontFileFor(const std::string& languageCode);

}  // namespace Kestrix
