/*
 * Connects a header counter's press to the click sound and the shop opened for its Kind, and
 * rewrites the amount text only when the number changes.
 */
#include "round/ItemCounterButton.h"

#include "ui/AudioEngine.h"
#include "ui/Localization.h"
#include "ui/MainMenu.h"

namespace Kestrix {

void ItemCounterButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<ItemCounterButton> self = this;
        button->onClick = [self] {
            if (ItemCounterButton* counter = self.Get()) counter->OnPress();
        };
    }
}

void ItemCounterButton::OnPress() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    OpenShop(Kind);
}

void ItemCounterButton::SetAmount(int amount) {
    // Since _amount starts at -1, a first amount of 0 is still written.
    if (amount == _amount) return;
    _amount = amount;
    if (Text* text = AmountText.Get()) text->text = Localization::FormatNumber(amount);
}

}  // namespace Kestrix
