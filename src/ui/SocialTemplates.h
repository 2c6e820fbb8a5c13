#pragma once
// The social views' templates, for phones (1136 x 640) and tablets (1136 x 852): the
// social sub-menu with its three lists and the row they are made of, the
// head-to-head screen, and the score panel that the head-to-head screen and the
// social post-game panel share. The look is set here; the behaviour lives in the
// components (SocialMenu.h, SocialVsScreen.h).
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class SocialHeader;
class Text;
class SocialStatsPanel;

class SocialTemplates {
  public:
    // The sub-menu "SubMenu_Social", full canvas, hidden behind its opacity group.
    static std::shared_ptr<Node> BuildSocialSubMenu(bool tablet);
    // One row of a list: the four position looks, each with picture, name and status.
    static std::shared_ptr<Node> BuildPlayerRow();
    static std::shared_ptr<Node> BuildSocialVsScreen(bool tablet);
    // The score panel under `parent`, centred at `position`.
    static SocialStatsPanel& BuildStatsPanel(Node& parent, Vec2 position);
    // The score panel's actions under `parent` at `at`: the play-now buttons (the next
    // turn, the next match) and, in their place, the waiting text.
    static void BuildStatsActions(Node& parent, SocialStatsPanel& stats, Vec2 at);
    // The home and resign buttons (their clicks are the caller's).
    static Node& BuildHomeButton(Node& parent, Vec2 at);
    static Node& BuildResignButton(Node& parent, Vec2 at, Text*& label);
    // Both players' header under `parent`, centred at `position`.
    static SocialHeader& BuildSocialHeader(Node& parent, Vec2 position);
};

}  // namespace Kestrix
