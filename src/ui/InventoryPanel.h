#pragma once
// InventoryPanel: the player's keys, time extenders, power-ups and elite power-ups
// at a glance, under the label "Your stuff". It fills itself once all data has loaded
// (or when the start signal comes) and again after every change of the inventory;
// tapping it explains the item types (the ItemTypes dialog).
//
// Main thread only.
#include <string>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

// One count of the panel: an icon and a number.
class InventoryPanelItem : public Component {
  public:
    Ref<Image> Icon;
    Ref<Text> Count;
    void SetCount(int count);
    int Shown() const { return _count; }

  private:
    int _count = -1;
};

class InventoryPanel : public Component {
  public:
    static constexpr const char* YOUR_STUFF_TEMPLATE = "{0}\n{1}";

    Ref<InventoryPanelItem> ItemKeys, ItemTime, ItemPowers, ItemElitePowers;
    Ref<Text> YourStuffText;

    void Refresh();
    void OnClick();

  protected:
    void Awake() override;  // listens for the start signal from its creation on
    void Start() override;
    void OnDestroy() override;

  private:
    void Listen();
    Subscription _start, _inventory;
};

}  // namespace Kestrix
