#pragma once
// BingoBall: one ball of the 75-ball deck. Made once per app run from the ball
// template and reused by every round.
#include <string>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class BingoBall : public Component {
  public:
    // One picture per letter (B, I, N, G, O), set up with the template.
    std::vector<std::string> BallImages;
    Ref<Text> LetterText, NumberText;
    Ref<Image> BallImage;

    int Number() const { return _number; }
    // Sets the number, the letter text, the number text and the picture.
    void SetNumber(int number);
    // "B" ... "O" for 1 ... 75; "?" outside.
    static std::string LetterFor(int number);
    int PictureIndex() const { return _pictureIndex; }

    // Shown by its intro; sent away by its outro, at whose end the ball switches off.
    void PlayIntro();
    void PlayOutro();
    // Stops its animation and makes it fully transparent.
    void Hide();
    // In front of the tutorial's highlighter (500), below its arrow and any dialog.
    static constexpr int FRONT_LAYER = 505;
    void MoveToFrontLayer() { GetNode().SetDrawOrder(FRONT_LAYER); }
    void MoveToNormalLayer() { GetNode().SetDrawOrder(1); }

  private:
    int _number = 0;
    int _pictureIndex = -1;
};

}  // namespace Kestrix
