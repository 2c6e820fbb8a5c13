#pragma once
// IntroScreen: the start-up splash, current from the start until the first screen
// switch. It shows the logo for the player's language.
#include <string>

#include "ui/KestrixScreen.h"

namespace Kestrix {

class IntroScreen : public KestrixScreen {
  public:
    Ref<Node> BingoLogo, KoreanBingoLogo, JapaneseBingoLogo, EuropeanLogo;

    KestrixScreenType ScreenType() const override { return KestrixScreenType::Intro; }
    // Activates the one logo that fits `languageCode` and deactivates the others.
    void ShowLogoFor(const std::string& languageCode);
    // The logo object for a language code.
    Node* LogoFor(const std::string& languageCode) const;

  protected:
    void Start() override;
};

}  // namespace Kestrix
