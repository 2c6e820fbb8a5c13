/*
 * Mirrors the current profile's inventory in four counters and a label. Listen subscribes to the
 * profile's changes and refreshes at once; it is reached through the start signal taken in Awake,
 * or from Start when the data is already there. A tap goes to the dialog manager, if one exists.
 */
#include "ui/InventoryPanel.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "profile/UserData.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"

namespace Kestrix {

void InventoryPanelItem::SetCount(int count) {
    _count = count;
    if (Text* t = Count.Get()) t->text = std::to_string(count);
}

void InventoryPanel::Awake() {
    // Made before the start signal (the main menu is), it hears it even while hidden.
    _start = Global::StartGame().Subscribe([this] { Listen(); });
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<InventoryPanel> self = this;
        button->onClick = [self] {
            if (InventoryPanel* panel = self.Get()) panel->OnClick();
        };
    }
}

// Covers a panel created after loading has finished, which may have missed the start signal.
void InventoryPanel::Start() {
    if (GameDataManager::IsDataLoaded(GameDataLoadedFlag::EverythingLoaded)) Listen();
}

void InventoryPanel::OnDestroy() {
    _start.Reset();
    _inventory.Reset();
}

// Follows the current profile's inventory from now on.
void InventoryPanel::Listen() {
    _inventory = Global::CurrentUserData().InventoryChanged.Subscribe([this] { Refresh(); });
    // The subscription reports later changes only, so the present counts are drawn here.
    Refresh();
}

void InventoryPanel::Refresh() {
    const UserData& profile = Global::CurrentUserData();
    const int elite = profile.GetNumPowerups(true);
    if (auto* item = ItemKeys.Get()) item->SetCount(profile.GetItemCount("key"));
    if (auto* item = ItemTime.Get()) item->SetCount(profile.GetItemCount("time_extender"));
    // Elite power-ups are taken out of the total, so none is shown twice: 7 in all with 2 elite
    // gives 5 here and 2 below.
    if (auto* item = ItemPowers.Get()) item->SetCount(profile.GetNumPowerups(false) - elite);
    if (auto* item = ItemElitePowers.Get()) item->SetCount(elite);
    if (Text* label = YourStuffText.Get()) {
        label->text = Localization::Get("shop", "your_stuff", 0) + "\n" +
                      Localization::Get("shop", "your_stuff", 1);
    }
}

void InventoryPanel::OnClick() {
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
        dialogs->ShowDialog(DialogScreenType::ItemTypes);
}

}  // namespace Kestrix
