/*
 * Gives a reused ball its number, letter and picture, then drives its appearance, departure and
 * hiding through the node's animation and canvas group.
 */
#include "round/BingoBall.h"

#include "platform/scene/Animation.h"

namespace Kestrix {

std::string BingoBall::LetterFor(int number) {
    static const char* LETTERS[] = {"B", "I", "N", "G", "O"};
    // Fifteen numbers share a letter: 15 gives 0 (B), 16 gives 1 (I), 76 gives 5 and so "?".
    // Number 0 also divides to 0, hence the separate test for at least 1.
    const int k = (number - 1) / 15;
    return number >= 1 && k >= 0 && k < 5 ? LETTERS[k] : "?";
}

void BingoBall::SetNumber(int number) {
    _number = number;
    const int k = number >= 1 ? (number - 1) / 15 : -1;
    if (Text* letter = LetterText.Get()) letter->text = LetterFor(number);
    if (Text* text = NumberText.Get()) text->text = std::to_string(number);
    const bool inList = k >= 0 && k < static_cast<int>(BallImages.size());
    _pictureIndex = inList ? k : -1;
    if (Image* image = BallImage.Get()) {
        image->sprite = inList ? BallImages[static_cast<size_t>(k)] : "";
        image->SetEnabled(inList);
    }
}

void BingoBall::PlayIntro() {
    SetEnabled(true);
    // Hide leaves the alpha at 0, so a reused ball must get it back.
    if (auto* group = GetNode().GetComponent<CanvasGroup>()) group->alpha = 1;
    if (auto* anim = GetNode().GetComponent<Animation>()) anim->Play("intro");
}

void BingoBall::PlayOutro() {
    auto* anim = GetNode().GetComponent<Animation>();
    Ref<BingoBall> self = this;
    auto switchOff = [self] {
        if (BingoBall* ball = self.Get()) ball->GetNode().SetActive(false);
    };
    // Without a playable outro nothing would call back, so the ball switches off at once.
    if (!anim || !anim->Play("outro", switchOff)) switchOff();
}

void BingoBall::Hide() {
    if (auto* anim = GetNode().GetComponent<Animation>()) anim->Stop();
    if (auto* group = GetNode().GetComponent<CanvasGroup>()) group->alpha = 0;
}

}  // namespace Kestrix
