#pragma once
// The social sub-menu of the main menu: the player's games in three lists (your
// turn, their turn, completed), a prompt when there are none, and the new-game
// button that finds an opponent (a random other user of the backend, else one of
// the simulated opponents of the data set), creates the game and — after the
// player has accepted and paid — starts its first round.
//
// Each row (PlayerListButton) shows the opponent's picture (the placeholder while it
// loads or when it cannot be had), name and the time since the last action; a tap
// opens the head-to-head screen. Which game goes into which list, and the texts,
// come from MatchList (social/). Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "social/MatchList.h"
#include "ui/MainMenu.h"

namespace Kestrix {

class Game;
class ScrollList;
struct SocialBotUser;

using PlayerListType = MatchList::PlayerListType;
using PlayerListButtonListPosition = MatchList::PlayerListButtonListPosition;

class PlayerListButton : public Component {
  public:
    static constexpr const char* LOG_TAG = "[PlayerListButton]";

    // The parts of one position's look ("Button_Single", "Button_Top", ...).
    struct PositionObjects {
        Ref<Node> Button;
        Ref<Image> PlayerImage, Background;
        Ref<Text> NameText, StatusText;
        Ref<Node> Chevron;  // the sign that the row opens its game (optional)
    };
    std::string NoProfileImage = "no_profile";
    std::array<PositionObjects, 4> PlayerListButtonObjects;  // by position
    std::array<std::string, 4> AlternateBackgrounds;         // by position

    void Initialize(std::shared_ptr<Game> game, PlayerListType type,
                    PlayerListButtonListPosition listPosition);
    void OnClickListButton();

    Game* GetGame() const { return _game.get(); }
    PlayerListButtonListPosition Position() const { return _position; }
    // The position object in use, or nullptr (a game without an opponent).
    Node* ActiveButton() const { return _uiButton.Get(); }

  protected:
    void Update(float dt) override;

  private:
    void LoadPicture();

    std::shared_ptr<Game> _game;
    PlayerListType _type = PlayerListType::YourTurn;
    PlayerListButtonListPosition _position = PlayerListButtonListPosition::Single;
    Ref<Node> _uiButton;
    Ref<Image> _picture;
    bool _buttonClicked = false;
    bool _onEnableLoadUrl = false;  // the picture loads once the row is active
};

class PlayerList : public Component {
  public:
    using RowTemplate = std::function<std::shared_ptr<Node>()>;
    static constexpr float TAB_HEIGHT = 56;
    static constexpr float ROW_SPACING = 6;

    PlayerListType Type = PlayerListType::YourTurn;
    RowTemplate Row;  // makes one row (a node with a PlayerListButton)
    Ref<Node> Rows;   // holds the rows, stacked downwards

    // Destroys the old rows and hides the list; with games, shows it under
    // `tabString` with one row per game in order.
    void Set(const std::vector<std::shared_ptr<Game>>& data, const std::string& tabString);
    const std::vector<std::shared_ptr<Game>>& Data() const { return _data; }
    std::vector<PlayerListButton*> Buttons() const;
    // The list's height as laid out (tab and rows).
    float Height() const;

  protected:
    void Awake() override;

  private:
    std::vector<std::shared_ptr<Game>> _data;
    std::vector<Ref<PlayerListButton>> _listButtons;
    Ref<Text> _tabText;
    float _rowHeight = 0;
};

class SubMenu_Social : public SubMenu {
  public:
    static constexpr const char* LOG_TAG = "[SubMenu_Social]";
    static constexpr float NEW_GAME_CONTAINER_MIN_HEIGHT = 100;
    static constexpr float NEW_GAME_CONTAINER_MAX_HEIGHT = 250;
    static constexpr const char* PRESS_NEW_GAME_TEMPLATE = "{0}\n{1}";
    static constexpr float SECTION_SPACING = 18;

    std::array<Ref<PlayerList>, 3> PlayerLists;
    Ref<Text> NewGameButtonText, PressNewGamePrompt;
    Ref<Node> NewGameButton;
    Ref<ScrollList> ScrollView;  // the child "ScrollView"
    SubMenu_Social() { SubMenuType = MainMenuSelect::Social; }
    void Activate() override;
    void Deactivate() override;
    void Refresh();
    void OnRefreshButtonClick();
    void OnNewGameButtonClick();
    void OnAcceptNewGame(std::shared_ptr<Game> game);
    void StartGame(std::shared_ptr<Game> game);
    void PopulatePlayerLists(const std::vector<std::shared_ptr<Game>>& games);

    bool Active() const { return _active; }
    bool AcceptNewGameClicked() const { return _acceptNewGameClicked; }
    PlayerList* ListOf(PlayerListType type) const;

  protected:
    void OnDestroy() override;

  private:
    void LayOut();
    void ShowNewGame(const SocialBotUser& opponent);

    bool _active = false;
    bool _acceptNewGameClicked = false;
    Subscription _mainMenuEnter;
};

// The opponent of a new game as the new-game dialog shows it: the loaded picture,
// else the picture its address names when the asset folder has it, else none.
struct SocialOpponent;
SocialOpponent DialogOpponentOf(const SocialBotUser& opponent);

}  // namespace Kestrix
