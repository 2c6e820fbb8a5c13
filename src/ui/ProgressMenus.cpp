/*
 * Builds the rows of two lists from game data and the current profile, using a row template
 * supplied from outside. Activation clears the previous rows, walks the sorted records and
 * requests pictures, whose answers come back through callbacks. Each list owns a counter that
 * every deactivation raises, and a callback carrying an older number is ignored. The lists differ
 * in how they wait: an unlocked achievement gets its row when its icon has loaded, while a
 * collection's row is placed at once and filled when its entries are complete.
 */
#include "ui/ProgressMenus.h"

#include <algorithm>
#include <cmath>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

std::string Status(int have, int need) {
    return Localization::FormatNumber(have) + " / " + Localization::FormatNumber(need);
}

// Rows and menus may leave a text reference unset; that field is then skipped.
void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

// Loads a picture on a later frame; `done(loaded)` runs only while `generation` is
// the list's current one (a list rebuilt or closed meanwhile drops the answer).
void LoadPicture(const std::string& name, const std::shared_ptr<int>& generation,
                 std::function<void(bool)> done) {
    AssetStore* assets = AssetStore::TryInstance();
    // Without an asset store the answer is a failure given before this call returns, so callers
    // must be ready for `done` to run immediately.
    if (!assets) return done(false);
    // A weak pointer keeps a pending load from prolonging the counter's life: once the list is
    // gone the lock fails. The number is copied beside it, so a request made at 3 is dropped when
    // a deactivation has raised the counter to 4.
    std::weak_ptr<int> current = generation;
    const int expected = *generation;
    assets->LoadSprite(name, [current, expected, done](bool loaded) {
        auto g = current.lock();
        if (g && *g == expected) done(loaded);
    });
}

}  // namespace

// An unknown reward type gives an empty name.
std::string RewardIconFor(const std::string& rewardType) {
    const RewardType* type = RewardTypes::FromName(rewardType);
    return type ? type->Icon : "";
}

// ---- achievements ---------------------------------------------------------------------

void AchievementItem::Fill(const std::string& title, const std::string& description,
                           const std::string& rewardIcon, int rewardValue,
                           const std::string& status, const std::string& icon) {
    // The icon name doubles as the state: background, icon and lock all follow from whether it is
    // empty, so an unlocked achievement must be given a non-empty one.
    _unlocked = !icon.empty();
    if (Image* bg = Background.Get())
        bg->sprite = _unlocked ? BackgroundUnlocked : BackgroundLocked;
    if (Image* i = Icon.Get()) {
        i->sprite = icon;
        i->GetNode().SetActive(_unlocked);
    }
    if (Node* lock = LockedIcon.Get()) lock->SetActive(!_unlocked);
    SetText(Title, title);
    SetText(Description, description);
    if (Image* r = RewardIcon.Get()) r->sprite = rewardIcon;
    SetText(RewardValueText, Localization::FormatNumber(rewardValue));
    SetText(UnlockCount, status);
    SetText(RewardLabelText, Localization::Get("achievements", "reward"));
}

// Returns plain pointers to records that GameDataManager holds; the caller does not own them.
// Records that tie on all three keys keep the order of the data table.
std::vector<const Achievement*> SubMenu_Achievements::SortedAchievements() {
    UserData& profile = Global::CurrentUserData();
    std::vector<const Achievement*> list;
    for (const auto& [id, record] : GameDataManager::GetAllAchievements())
        list.push_back(record.get());
    std::stable_sort(list.begin(), list.end(), [&](const Achievement* a, const Achievement* b) {
        const bool ua = profile.HasUnlockedAchievement(a->Id);
        const bool ub = profile.HasUnlockedAchievement(b->Id);
        // When the states differ, the locked one goes first. A locked achievement needing 50 thus
        // precedes an unlocked one needing 10, whatever their statistics.
        if (ua != ub) return !ua;
        if (a->GameStat != b->GameStat) return a->GameStat < b->GameStat;
        return a->ValueRequired < b->ValueRequired;
    });
    return list;
}

void SubMenu_Achievements::Activate() {
    // Clears the old rows, so activating twice does not double the list, and raises the counter
    // before new loads take its number.
    Deactivate();
    UserData& profile = Global::CurrentUserData();
    for (const Achievement* a : SortedAchievements()) {
        const bool unlocked = profile.HasUnlockedAchievement(a->Id);
        const float progress = profile.AchievementProgress(a->Id);
        if (!unlocked) {
            AddRow(*a, false, progress, "");
            continue;
        }
        // An unlocked row waits for its icon; a failed load adds no row.
        const Achievement record = *a;
        // The answer may come after the menu is gone, so it holds a reference that is checked
        // again instead of a bare `this`. The record is copied and the progress is the value at
        // activation, so the answer needs nothing from this loop.
        Ref<SubMenu_Achievements> self = this;
        LoadPicture(a->IconNew, _generation, [self, record, progress](bool loaded) {
            if (SubMenu_Achievements* menu = self.Get(); menu && loaded)
                menu->AddRow(record, true, progress, record.IconNew);
        });
    }
    SetText(TitleText, Localization::Get("menu", "achievements"));
    if (ScrollView* scroll = Scroll.Get()) scroll->ScrollToTop();
    SetInteractable(true);
}

void SubMenu_Achievements::AddRow(const Achievement& a, bool unlocked, float progress,
                                  const std::string& icon) {
    Node* list = ListContainer.Get();
    auto node = RowTemplate ? RowTemplate() : nullptr;
    // `row` points into `node`. It stays valid after the node is moved below, because the list
    // then holds the node.
    AchievementItem* row = node ? node->GetComponent<AchievementItem>() : nullptr;
    if (!list || !row) {
        Log::Error("[SubMenu_Achievements] No list or row template");
        return;
    }
    // The description is looked up by LocKey, the title further down by Id. Without localization
    // or without that key, the record's own description is used, with no number filled in.
    const Localization* loc = Localization::TryInstance();
    const std::string descriptionKey = a.LocKey + ACHIEVEMENT_DESCRIPTION_EXTENSION;
    const std::string description =
        loc && loc->HasString("achievements", descriptionKey)
            ? Localization::Get("achievements", descriptionKey,
                                {{"{number}", Localization::FormatNumber(a.ValueRequired)}})
            : a.Description;
    // Progress is cut, not rounded: 9.9 of 10 reads "9 / 10", so a locked row does not show the
    // full number early.
    const std::string status =
        unlocked ? Localization::Get("achievements", "completed")
                 : Status(static_cast<int>(std::trunc(progress)), a.ValueRequired);
    row->Fill(Localization::Get("achievements", a.Id + ACHIEVEMENT_NAME_EXTENSION), description,
              RewardIconFor(a.RewardType), a.RewardValue, status, unlocked ? icon : "");
    list->AddChild(std::move(node));
    _itemList.emplace_back(row);
}

void SubMenu_Achievements::Deactivate() {
    // Raised first, so that loads still under way cannot add rows to a list that has been closed.
    ++*_generation;
    for (auto& row : _itemList) {
        // A row already destroyed elsewhere gives a null reference and is skipped.
        if (AchievementItem* r = row.Get()) Node::Destroy(&r->GetNode());
    }
    _itemList.clear();
    SetInteractable(false);
}

// ---- collectables ----------------------------------------------------------------------

void CollectionRow::Fill(bool complete, const std::vector<IconEntry>& icons,
                         const std::string& description, const std::string& rewardIcon,
                         int rewardValue, const std::string& status) {
    // Marks the row as done, which keeps FillWhenComplete from filling it again. An incomplete
    // collection leaves the background and the bar as the template set them.
    _filled = true;
    if (complete) {
        if (Image* bg = Background.Get()) bg->sprite = BackgroundUnlocked;
        if (Image* bar = Bar.Get()) bar->sprite = BarUnlocked;
    }
    // As many slots as the collection has items.
    for (size_t i = 0; i < IconList.size(); ++i) {
        // Items not owned have entries too, so the entry count is the collection's size: with 12
        // entries and 15 slots, slots 0 to 11 show and 12 to 14 are hidden.
        if (Image* slot = IconList[i].Get()) slot->GetNode().SetActive(i < icons.size());
    }
    for (const IconEntry& entry : icons) {
        // Entries come in the order their pictures loaded, so the index picks the slot, not the
        // position in the vector. An item not owned has no sprite and leaves the slot's own
        // picture. The negative test must precede the cast, which would turn -1 into a huge
        // number.
        if (entry.Sprite.empty() || entry.Index < 0) continue;
        if (static_cast<size_t>(entry.Index) >= IconList.size()) continue;
        if (Image* slot = IconList[static_cast<size_t>(entry.Index)].Get())
            slot->sprite = entry.Sprite;
    }
    SetText(Description, description);
    if (Image* r = RewardIcon.Get()) r->sprite = rewardIcon;
    SetText(RewardValueText, Localization::FormatNumber(rewardValue));
    SetText(UnlockCount, status);
    SetText(RewardLabelText, Localization::Get("achievements", "reward"));
}

// A collection shares its id with its city. One without a city record sorts as INT32_MAX and so
// goes to the end, where such collections keep their table order.
std::vector<const Collection*> SubMenu_Collectables::SortedCollections() {
    std::vector<const Collection*> list;
    for (const auto& [id, record] : GameDataManager::GetAllCollections())
        list.push_back(record.get());
    auto index = [](const Collection* c) {
        const auto* city = GameDataManager::GetAllCities().Find(c->Id);
        return city && *city ? (*city)->DisplayIndex : INT32_MAX;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const Collection* a, const Collection* b) { return index(a) < index(b); });
    return list;
}

void SubMenu_Collectables::Activate() {
    Deactivate();
    Node* list = ListContainer.Get();
    UserData& profile = Global::CurrentUserData();
    for (const Collection* c : SortedCollections()) {
        auto node = RowTemplate ? RowTemplate() : nullptr;
        CollectionRow* row = node ? node->GetComponent<CollectionRow>() : nullptr;
        if (!list || !row) {
            Log::Error("[SubMenu_Collectables] No list or row template");
            break;
        }
        // The row joins the list before its pictures arrive, so its position follows the sort
        // order however the loads finish.
        list->AddChild(std::move(node));
        _itemList[c->Id] = row;
        _entries[c->Id].clear();
        const std::string id = c->Id;
        for (const auto& [key, item] : c->Items) {
            if (!profile.HasItem(key, 1)) {
                // An item not owned needs no picture, but it must still be counted, or the row
                // would not reach its full number of entries.
                _entries[id].push_back({item->Index, ""});
                continue;
            }
            Ref<SubMenu_Collectables> self = this;
            const CollectionRow::IconEntry entry{item->Index, item->Image};
            LoadPicture(item->Image, _generation, [self, id, entry](bool loaded) {
                SubMenu_Collectables* menu = self.Get();
                // A failed load adds no entry, so the count stays short and the row stays
                // unfilled.
                if (!menu || !loaded) return;
                menu->_entries[id].push_back(entry);
                menu->FillWhenComplete(id);
            });
        }
        // Covers rows with no picture to wait for, such as a collection of which nothing is owned;
        // for the others the count is still short and the call does nothing.
        FillWhenComplete(id);
    }
    SetText(TitleText, Localization::Get("menu", "collectables"));
    if (ScrollView* scroll = Scroll.Get()) scroll->ScrollToTop();
    SetInteractable(true);
}

// A row fills once every item has its entry: at once, or when the last picture loads.
void SubMenu_Collectables::FillWhenComplete(const std::string& id) {
    const Collection* c = GameDataManager::GetCollectionById(id);
    CollectionRow* row = _itemList[id].Get();
    // With 5 items of which 2 are owned, 3 entries exist at once and the row fills when the second
    // picture brings the count to 5. A collection without items matches at 0 and fills
    // immediately.
    if (!c || !row || row->Filled() || _entries[id].size() != c->Items.size()) return;
    UserData& profile = Global::CurrentUserData();
    const bool complete = profile.HasUnlockedCollection(id);
    const auto* city = GameDataManager::GetAllCities().Find(id);
    const bool cityUnlocked = city && *city && profile.GetLevel() >= (*city)->LevelNeeded;
    const std::string status = complete ? Localization::Get("achievements", "completed")
                                        : Status(profile.GetNumCollectionItemsOwned(id),
                                                 profile.GetTotalCollectionItems(id));
    row->Fill(complete, _entries[id],
              cityUnlocked ? Localization::Get("cities", id) : DEFAULT_DESCRIPTION,
              RewardIconFor(c->RewardType), c->RewardValue, status);
}

// Entries are cleared along with the rows, since leftovers would falsify the count on the next
// activation. The raised counter keeps late pictures from adding to the emptied map.
void SubMenu_Collectables::Deactivate() {
    ++*_generation;
    for (auto& [id, row] : _itemList) {
        if (CollectionRow* r = row.Get()) Node::Destroy(&r->GetNode());
    }
    _itemList.clear();
    _entries.clear();
    SetInteractable(false);
}

}  // namespace Kestrix
