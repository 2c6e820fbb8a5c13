/*
 * Runs the social menu: it fetches the player's games, sorts them by whose turn it is, and shows
 * them as rows that open the versus screen. A refresh passes from the user data through
 * PopulatePlayerLists to PlayerList::Set, which rebuilds the rows, and then to LayOut, which
 * stacks the sections. A new game goes from the opponent search to an offer dialog, and on
 * acceptance to payment and start. Much of this finishes in callbacks that may outlive the menu,
 * so they hold a Ref and check it before use.
 */
#include "ui/SocialMenu.h"

#include <algorithm>

#include "backend/Global.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "social/SocialBot.h"
#include "social/SocialTurn.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/SocialVsScreen.h"
#include "ui/StreamingAssets.h"

namespace Kestrix {
namespace {

// Changes ASCII letters only. Bytes from 0x80 up belong to multi-byte UTF-8 characters and pass
// through untouched, so "día" becomes "DíA" and Korean text stays as it is.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c < 0x80 ? std::toupper(c) : c);
    });
    return text;
}

DialogScreenManager* Dialogs() {
    return DialogScreenManager::TryInstance();
}

}  // namespace

SocialOpponent DialogOpponentOf(const SocialBotUser& opponent) {
    SocialOpponent shown;
    shown.Name = opponent.Name;
    shown.LastLoginSeconds = opponent.LastLoginTime;
    // A picture already loaded wins, then a sprite named by the picture's address, if the asset
    // store has it. Otherwise Picture stays at its default; nothing is downloaded here.
    if (opponent.ProfilePic) {
        shown.Picture = *opponent.ProfilePic;
    } else if (const auto name = StreamingAssets::AssetNameFor(opponent.PicUrl)) {
        const AssetStore* assets = AssetStore::TryInstance();
        if (assets && assets->HasSprite(*name)) shown.Picture = *name;
    }
    return shown;
}

// ---- one row -------------------------------------------------------------------------

void PlayerListButton::Initialize(std::shared_ptr<Game> game, PlayerListType type,
                                  PlayerListButtonListPosition listPosition) {
    _game = std::move(game);
    _type = type;
    _position = listPosition;
    const SocialBotUser* opponent = _game ? _game->GetOtherPlayer() : nullptr;
    if (!opponent) {
        GetNode().SetActive(false);
        return;
    }
    // The position serves as an index, so PlayerListButtonObjects and AlternateBackgrounds must
    // follow the enum's order. Only the matching button stays active.
    const auto index = static_cast<size_t>(listPosition);
    for (size_t i = 0; i < PlayerListButtonObjects.size(); ++i) {
        if (Node* button = PlayerListButtonObjects[i].Button.Get()) button->SetActive(i == index);
    }
    const PositionObjects& objects = PlayerListButtonObjects[index];
    // These four parts are required, and a missing one leaves the row unfilled. Chevron and
    // Background are optional and are checked where they are used.
    if (!objects.Button || !objects.PlayerImage || !objects.NameText || !objects.StatusText) {
        Log::Error(std::string(LOG_TAG) +
                   "::Initialize(): New player list button is null. Something is wrong with one "
                   "of its child objects or components!");
        return;
    }
    _uiButton = objects.Button;
    _picture = objects.PlayerImage;
    if (opponent->ProfilePic) {
        _picture->sprite = *opponent->ProfilePic;
    } else {
        _picture->sprite = NoProfileImage;
        if (!opponent->PicUrl.empty()) {
            _onEnableLoadUrl = true;
            // A row that is not visible yet puts off its download: it asks for updates, and Update
            // starts the load once the row is active in the hierarchy. Rows that are never shown
            // cost no request.
            if (GetNode().ActiveInHierarchy()) {
                LoadPicture();
            } else {
                SetWantsUpdate(true);
            }
        }
    }
    // The elapsed time is worked out once, here. It does not advance until the row is initialized
    // again.
    objects.NameText->text = opponent->Name;
    objects.StatusText->text = MatchList::GetFriendlyEllapsedTimeString(
        DateUtil::GetUTCTimeStampInSeconds() - _game->GetLastActionTime());
    if (Button* button = _uiButton->GetComponent<Button>())
        button->interactable = type != PlayerListType::Completed;
    if (Node* chevron = objects.Chevron.Get())
        chevron->SetActive(type != PlayerListType::Completed);
    // Rows for the player's own turn keep the background from their template; the other two types
    // swap it.
    if (type != PlayerListType::YourTurn && objects.Background)
        objects.Background->sprite = AlternateBackgrounds[index];
}

void PlayerListButton::Update(float) {
    if (_onEnableLoadUrl && GetNode().ActiveInHierarchy()) LoadPicture();
}

void PlayerListButton::LoadPicture() {
    // Both are cleared before anything else, so Update cannot start the same download again on the
    // next frame.
    _onEnableLoadUrl = false;
    SetWantsUpdate(false);
    const SocialBotUser* opponent = _game ? _game->GetOtherPlayer() : nullptr;
    if (!opponent) return;
    // The download does not keep the game alive. If the row has gone but the game remains, the
    // picture is still stored on the game, ready for a later row.
    std::weak_ptr<Game> weakGame = _game;
    Ref<Image> target = _picture;
    StreamingAssets::LoadServerTexture(opponent->PicUrl,
                                       [weakGame, target](std::optional<std::string> sprite) {
                                           auto game = weakGame.lock();
                                           if (!sprite || !game) return;  // the placeholder stays
                                           game->SetOpponentPicture(*sprite);
                                           if (Image* image = target.Get()) image->sprite = *sprite;
                                       });
}

void PlayerListButton::OnClickListButton() {
    // The flag stops a quick second tap from opening the screen twice. Nothing here clears it; a
    // refresh replaces the row with a new one.
    if (_buttonClicked || !_game || _type == PlayerListType::Completed) return;
    _buttonClicked = true;
    SocialTurnFlow::Click();
    ScreenManager* screens = ScreenManager::TryInstance();
    if (!screens) return;
    auto* vs = dynamic_cast<SocialVsScreen*>(
        screens->ShowScreen(KestrixScreenType::SocialVs, TransitionSlideDirection::FromRight));
    if (vs) vs->Populate(_game);
}

// ---- one list ------------------------------------------------------------------------

void PlayerList::Awake() {
    // Looks up the tab's text by node name. If either node is missing, Set still builds the rows
    // and just leaves the title alone.
    if (Node* tab = GetNode().Find("Tab")) {
        if (Node* text = tab->Find("TabText")) _tabText = text->GetComponent<Text>();
    }
}

void PlayerList::Set(const std::vector<std::shared_ptr<Game>>& data, const std::string& tabString) {
    // Old rows are destroyed rather than reused. Passing an empty list is therefore also how the
    // menu clears and hides a section.
    for (auto& row : _listButtons) {
        if (PlayerListButton* button = row.Get()) Node::Destroy(&button->GetNode());
    }
    _listButtons.clear();
    _data = data;
    GetNode().SetActive(false);
    if (data.empty()) return;
    GetNode().SetActive(true);
    if (Text* tab = _tabText.Get()) tab->text = tabString;
    Node* holder = Rows.Get();
    if (!holder || !Row) return;
    float y = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        std::shared_ptr<Node> built = Row();
        PlayerListButton* button = built ? built->GetComponent<PlayerListButton>() : nullptr;
        if (!button) continue;
        // The row joins the tree before Initialize, which checks whether it is active in the
        // hierarchy to decide when to load the picture. `button` stays valid because only
        // ownership of the node moves.
        Node& row = holder->AddChild(std::move(built));
        _rowHeight = row.size.y;
        // `y` is the row's top edge and the position is its centre. With rows 100 high the first
        // centre is at 50 and the second at 150 plus ROW_SPACING.
        row.position = {0, y + row.size.y / 2};
        y += row.size.y + ROW_SPACING;
        button->Initialize(data[i], Type, MatchList::PositionOf(i, data.size()));
        _listButtons.emplace_back(button);
    }
}

std::vector<PlayerListButton*> PlayerList::Buttons() const {
    std::vector<PlayerListButton*> out;
    for (const auto& row : _listButtons) {
        if (PlayerListButton* button = row.Get()) out.push_back(button);
    }
    return out;
}

// Assumes rows of equal height, since only the last one's height is kept. Three rows of 100 give
// TAB_HEIGHT + 300 + 2 * ROW_SPACING; a hidden or empty list takes no room.
float PlayerList::Height() const {
    if (!GetNode().ActiveSelf() || _listButtons.empty()) return 0;
    const auto rows = static_cast<float>(_listButtons.size());
    return TAB_HEIGHT + rows * _rowHeight + (rows - 1) * ROW_SPACING;
}

// ---- the sub-menu --------------------------------------------------------------------

void SubMenu_Social::Activate() {
    _active = true;
    Refresh();
    if (ScrollList* scroll = ScrollView.Get()) scroll->ScrollToTop();
    SetInteractable(true);
    if (Text* label = NewGameButtonText.Get())
        label->text = Localization::Get("social", "new_game");
    ScreenManager* screens = ScreenManager::TryInstance();
    // Checking for a live subscription keeps repeated activation from refreshing twice on one
    // return to the main menu. That return also lets a new game be accepted again.
    if (screens && !_mainMenuEnter.Active()) {
        Ref<SubMenu_Social> self = this;
        _mainMenuEnter = screens->MainMenuEnter.Subscribe([self] {
            SubMenu_Social* menu = self.Get();
            if (!menu) return;
            menu->Refresh();
            menu->_acceptNewGameClicked = false;
        });
    }
}

void SubMenu_Social::Deactivate() {
    _active = false;
    for (const auto& list : PlayerLists) {
        if (PlayerList* l = list.Get()) l->Set({}, "");
    }
    SetInteractable(false);
    // Assigning an empty Subscription drops the old one, so returning to the main menu no longer
    // refreshes a closed menu.
    _mainMenuEnter = Subscription();
}

void SubMenu_Social::OnDestroy() {
    _mainMenuEnter = Subscription();
}

void SubMenu_Social::Refresh() {
    Ref<DialogScreen> loading = DialogScreenManager::ShowOverlay(DialogScreenType::Loading);
    Ref<SubMenu_Social> self = this;
    Global::CurrentUserData().UpdateFromMessages([self, loading] {
        // The overlay closes before the early return, so it cannot be left on screen when the menu
        // has gone in the meantime.
        DialogScreenManager::CloseOverlay(loading);
        SubMenu_Social* menu = self.Get();
        if (!menu || !GameController::TryInstance()) return;
        UserData& profile = Global::CurrentUserData();
        // Runs before GetGames so that the lists are filled from the repaired games.
        profile.RepairGames();
        menu->PopulatePlayerLists(profile.GetGames());
        if (MainMenu* main = menu->Menu()) main->UpdateNumActiveGames(false);
    });
}

void SubMenu_Social::OnRefreshButtonClick() {
    SocialTurnFlow::Click();
    Refresh();
}

PlayerList* SubMenu_Social::ListOf(PlayerListType type) const {
    for (const auto& list : PlayerLists) {
        if (PlayerList* l = list.Get(); l && l->Type == type) return l;
    }
    return nullptr;
}

void SubMenu_Social::PopulatePlayerLists(const std::vector<std::shared_ptr<Game>>& games) {
    for (const auto& list : PlayerLists) {
        if (PlayerList* l = list.Get()) l->Set({}, "");
    }
    Text* prompt = PressNewGamePrompt.Get();
    // The prompt's parent is resized to make room for the text or to shrink without it. LayOut
    // reads that height, so it has to run after the change.
    Node* container = prompt ? prompt->GetNode().Parent() : nullptr;
    std::vector<std::shared_ptr<Game>> present;
    // Null entries are dropped first, so a list holding nothing else counts as empty and shows the
    // new game prompt.
    for (const auto& game : games) {
        if (game) present.push_back(game);
    }
    if (present.empty()) {
        if (prompt) {
            const Localization* loc = Localization::TryInstance();
            prompt->text = loc ? loc->GetTwoLines("social", "new_game_text") : "";
        }
        if (container) container->size.y = NEW_GAME_CONTAINER_MAX_HEIGHT;
        LayOut();
        return;
    }
    if (prompt) prompt->text.clear();
    if (container) container->size.y = NEW_GAME_CONTAINER_MIN_HEIGHT;
    const MatchList::Lists lists =
        MatchList::SortIntoLists(present, DateUtil::GetUTCTimeStampInSeconds());
    const std::pair<PlayerListType, std::string> tabs[] = {
        {PlayerListType::YourTurn, Localization::Get("social", "your_turn")},
        {PlayerListType::TheirTurn, Localization::Get("social", "their_turn")},
        {PlayerListType::Completed, Localization::Get("achievements", "completed")},
    };
    for (const auto& [type, tab] : tabs) {
        if (PlayerList* list = ListOf(type)) list->Set(lists.Of(type), Upper(tab));
    }
    UserData& profile = Global::CurrentUserData();
    // The loop runs over the sorted result, not over `games`, so removing entries from the profile
    // does not disturb it.
    for (const auto& old : lists.Expired) profile.RemoveGame(old);
    LayOut();
    if (_active) {
        if (ScrollList* scroll = ScrollView.Get()) scroll->ScrollToTop();
    }
}

void SubMenu_Social::LayOut() {
    ScrollList* scroll = ScrollView.Get();
    Node* content = scroll ? scroll->Content.Get() : nullptr;
    if (!content) return;
    float y = 0;
    for (const auto& child : content->Children()) {
        if (!child->ActiveSelf()) continue;
        const auto* list = child->GetComponent<PlayerList>();
        const float height = list ? list->Height() : child->size.y;
        // The pivot turns the section's top edge into its position: a section 300 high with pivot
        // 0.5 at y = 100 is placed at 250. Lists report a computed height because their rows do
        // not change the node's own size.
        child->position.y = y + height * child->pivot.y;
        y += height + SECTION_SPACING;
    }
    // Takes off the spacing added after the last section. With no active section the sum would be
    // negative, so it stops at zero.
    content->size.y = std::max(0.0f, y - SECTION_SPACING);
    scroll->ScrollBy(0);
}

void SubMenu_Social::OnNewGameButtonClick() {
    SocialTurnFlow::Click();
    if (GameController* controller = GameController::TryInstance()) controller->Pause();
    Ref<DialogScreen> creating = DialogScreenManager::ShowOverlay(DialogScreenType::CreatingGame);
    Ref<SubMenu_Social> self = this;
    SocialBot::FindOpponent([self, creating](std::optional<SocialBotUser> opponent) {
        DialogScreenManager::CloseOverlay(creating);
        SubMenu_Social* menu = self.Get();
        if (!menu) return;
        if (!opponent) {
            Log::Error(std::string(LOG_TAG) + " No opponent could be found for a new game");
            return;
        }
        menu->ShowNewGame(*opponent);
    });
}

// The game is created before the player agrees and is kept by the accept callback. The price
// replaces {cost} in the dialog's text; payment comes only with StartGame.
void SubMenu_Social::ShowNewGame(const SocialBotUser& opponent) {
    std::shared_ptr<Game> game = Game::Create(opponent);
    DialogScreenManager* dialogs = Dialogs();
    if (!dialogs) return;
    Ref<SubMenu_Social> self = this;
    dialogs->ShowDialog(
        DialogScreenType::NewSocialGame,
        [self, game] {
            if (SubMenu_Social* menu = self.Get()) menu->OnAcceptNewGame(game);
        },
        {}, {{"{cost}", std::to_string(SocialTurn::Cost())}}, DialogOpponentOf(opponent));
}

void SubMenu_Social::OnAcceptNewGame(std::shared_ptr<Game> game) {
    if (_acceptNewGameClicked) return;
    StartGame(std::move(game));
}

void SubMenu_Social::StartGame(std::shared_ptr<Game> game) {
    Ref<SubMenu_Social> self = this;
    // The flag is set in the callback, not before the call, so until that callback runs another
    // accept can still go through.
    SocialTurnFlow::PayAndStart(std::move(game), [self] {
        if (SubMenu_Social* menu = self.Get()) menu->_acceptNewGameClicked = true;
    });
}

}  // namespace Kestrix
