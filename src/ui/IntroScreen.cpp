/*
 * Picks the splash logo by exact match of a language code, with BingoLogo for codes that have no
 * branch.
 */
#include "ui/IntroScreen.h"

#include "platform/Device.h"

namespace Kestrix {

Node* IntroScreen::LogoFor(const std::string& code) const {
    if (code == "ko") return KoreanBingoLogo.Get();
    if (code == "ja") return JapaneseBingoLogo.Get();
    if (code == "es" || code == "it" || code == "fr" || code == "de" || code == "pt")
        return EuropeanLogo.Get();
    return BingoLogo.Get();
}

void IntroScreen::ShowLogoFor(const std::string& code) {
    Node* chosen = LogoFor(code);
    for (const Ref<Node>* logo :
         {&BingoLogo, &KoreanBingoLogo, &JapaneseBingoLogo, &EuropeanLogo}) {
        // Unassigned logos are skipped. If the chosen one is unassigned, no node equals it and the
        // assigned ones are hidden.
        if (Node* node = logo->Get()) node->SetActive(node == chosen);
    }
}

void IntroScreen::Start() {
    const Device* device = Device::TryInstance();
    ShowLogoFor(device ? device->Language() : "en");
}

}  // namespace Kestrix
