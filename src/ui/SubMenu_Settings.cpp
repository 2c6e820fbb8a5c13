/*
 * Runs the settings sub-menu: it fills the labels, ties the switches to the preferences and
 * services they control, and opens the legal dialog, the privacy page or a feedback mail. In debug
 * builds Awake first adds the developer entries, then it waits for the start event. SetUp runs on
 * that event, or on the first Activate if that comes sooner, and puts texts, states and handlers
 * in place. From then on a flipped switch calls its delegate, which stores the preference or runs
 * an action. Text and switch references may be empty, and such a control is skipped.
 */
#include "ui/SubMenu_Settings.h"

#include <cctype>
#include <stdexcept>

#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/Session.h"
#include "platform/Device.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "profile/AppUser.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: an empty string matches at every position and the loop would
// not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// `pattern` with every "{n}" replaced by args[n], in one pass (an argument's own
// braces are left alone).
std::string Format(const std::string& pattern, const std::vector<std::string>& args) {
    // Placeholders have a single digit, so a pattern can address ten arguments, {0} to {9}. An
    // index without an argument stays in the output as written: "v{0} {7}" with the one argument
    // "3" gives "v3 {7}".
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            std::isdigit(static_cast<unsigned char>(pattern[i + 1]))) {
            const size_t n = static_cast<size_t>(pattern[i + 1] - '0');
            if (n < args.size()) {
                out += args[n];
                // Skips the digit and the closing brace by hand; the loop's own ++i passes the
                // opening one.
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// Without an audio engine this does nothing, so handlers can call it unconditionally.
void Click() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(AudioEngine::CLICK);
}

void LogSwitch(const char* handler, bool on) {
    Log::Info(std::string(SubMenu_Settings::LOG_TAG) + "::" + handler +
              "(): isOn:" + (on ? "True" : "False"));
}

// Ties a switch to a member function of the menu. The delegate holds a Ref instead of the bare
// pointer and drops the call when the Ref yields no menu. The delegate is assigned, not added, so
// running SetUp a second time replaces the handler and a change is still handled once.
void Connect(const Ref<SwitchToggle>& toggle, SubMenu_Settings* menu,
             void (SubMenu_Settings::*handler)(SwitchToggle&)) {
    SwitchToggle* t = toggle.Get();
    if (!t) return;
    Ref<SubMenu_Settings> self = menu;
    t->SwitchToggleDelegate = [self, handler](SwitchToggle& s) {
        if (SubMenu_Settings* m = self.Get()) (m->*handler)(s);
    };
}

// The actions that grant resources, and the ones that show the toast.
bool ShowsToast(const std::string& key) {
    // These strings must match the keys in DebugOptions exactly. The key is also the text of the
    // toast: "500 Coins" shows "CHEAT: Gaining 500 Coins".
    return key == "500 Coins" || key == "500 Chips" || key == "500 XP" || key == "65000 XP" ||
           key == "Spins 10" || key == "Autoplay Social Game";
}

// Coins and chips are brought down by adding the negated balance: with 1200 coins the call adds
// -1200. Of the listed items the whole count is removed, and RemoveItem is not called for one the
// player doesn't hold. Other items, XP and stats are not touched here.
void MakePlayerPoor(UserData& profile) {
    profile.AddCoins(-profile.GetCoins());
    profile.AddChips(-profile.GetChips());
    for (const char* item : {"key", "normal_powerup", "elite_powerup", "time_extender", "spin"}) {
        const int32_t count = profile.GetItemCount(item);
        if (count > 0) profile.RemoveItem(item, count);
    }
    profile.MarkDirty();
    profile.Save();
}

// Puts the profile back to its defaults and saves it, then empties the whole key-value store, not
// just this menu's keys. The store's own Save follows the deletion, and both steps are left out if
// there is no store.
void ResetPlayer(UserData& profile) {
    profile.SetDefaultData();
    profile.MarkDirty();
    profile.Save();
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        store->DeleteAll();
        store->Save();
    }
}

void GrantAchievementStats(UserData& profile) {
    const std::pair<std::string, int32_t> stats[] = {
        {"chips_earned", 10000}, {"coins_earned", 350000}, {"cities_unlocked", 15},
        {"purchase", 1},         {"bingos", 10000},        {"bingo2", 5},
        {"bingo3", 5},           {"daub", 50000},          {"perfect_2", 1},
        {"use_powerup", 6000},   {"blackouts", 100}};
    for (const auto& [stat, amount] : stats) profile.IncrementStat(stat, amount);
    profile.Save();
}

}  // namespace

// The one table of developer options, built on first use and listed in this order. A key does
// several jobs: it names the entry's node, is the preference's name where the last field is true,
// and is otherwise what OnDebugAction compares against. Renaming a key therefore means changing it
// in OnDebugAction and ShowsToast as well.
const std::vector<SubMenu_Settings::DebugOption>& SubMenu_Settings::DebugOptions() {
    static const std::vector<DebugOption> options = {
        {"Autoplay Social Game", "CHEAT: Auto Social", false},
        {"longGame", "CHEAT: Long Game", true},
        {"extraChests", "CHEAT: Extra Chests", true},
        {"extraCoins", "CHEAT: Extra Coins", true},
        {"extraKeys", "CHEAT: Extra Keys", true},
        {"extraDaubs", "CHEAT: Extra Daubs", true},
        {"fastPowerups", "CHEAT: Fast Powerups", true},
        {"doubleCoinPowerup", "CHEAT: DoubleCoin Pwr", true},
        {"spotlightPowerup", "CHEAT: Spotlight Pwr", true},
        {"extraInstantBingo", "CHEAT: Instant Bingos", true},
        {"fastBotTurns", "CHEAT: Fast Bot Turn", true},
        {"500 Coins", "CHEAT: Add 500 Coins", false},
        {"500 Chips", "CHEAT: Add 500 Chips", false},
        {"500 XP", "CHEAT: Add 500 XP", false},
        {"65000 XP", "CHEAT: Add 65000 XP", false},
        {"Spins 10", "CHEAT: Add 10 Spins", false},
        {"Player Poor", "CHEAT: Player Poor", false},
        {"Reset Player", "CHEAT: Reset Player", false},
        {"Achievements", "CHEAT: Achievements", false},
        {"Throw Exception", "CHEAT: Exception", false},
    };
    return options;
}

// ---- life cycle ------------------------------------------------------------------------

void SubMenu_Settings::Awake() {
    // The developer entries are created before SetUp can run, because SetUp also puts the on and
    // off texts on their switches. The menu stays non-interactive until Activate.
    const Device* device = Device::TryInstance();
    if (device && device->IsDebugBuild()) BuildDebugOptions();
    _start = Global::StartGame().Subscribe([this] { SetUp(); });
    SetInteractable(false);
}

void SubMenu_Settings::OnDestroy() {
    // The subscription's callback captures the bare `this`, so it has to end with the component.
    _start.Reset();
}

// Can run twice, when Activate comes before the start event. That does no harm, as texts, states
// and delegates are simply assigned again. SetState doesn't call the delegate, so showing the
// stored values neither writes preferences nor plays clicks.
void SubMenu_Settings::SetUp() {
    _setUp = true;
    const std::string on = Localization::Get("buttons", "on");
    const std::string off = Localization::Get("buttons", "off");
    // The reminders' switch shows the notification service's own state: its preference,
    // on until the player turns it off.
    const std::pair<Ref<SwitchToggle>, bool> switches[] = {
        {SoundEffectsSwitch, Preferences::GetPref(AudioEngine::EFFECTS_SWITCH)},
        {MusicSwitch, Preferences::GetPref(AudioEngine::MUSIC_SWITCH)},
        {AnnouncerSwitch, Preferences::GetPref(AudioEngine::ANNOUNCER_SWITCH)},
        {NotificationsSwitch, NotificationService::Instance().Enabled()}};
    for (const auto& [ref, isOn] : switches) {
        if (SwitchToggle* toggle = ref.Get()) {
            toggle->SetText(on, off);
            toggle->SetState(isOn);
        }
    }
    for (const auto& [key, ref] : _debugSwitches) {
        if (SwitchToggle* toggle = ref.Get()) toggle->SetText(on, off);
    }
    Connect(SoundEffectsSwitch, this, &SubMenu_Settings::OnValueChangingSFX);
    Connect(MusicSwitch, this, &SubMenu_Settings::OnValueChangingMusic);
    Connect(AnnouncerSwitch, this, &SubMenu_Settings::OnValueChangingAnnouncer);
    Connect(NotificationsSwitch, this, &SubMenu_Settings::OnValueChangingNotifications);
    const std::pair<Ref<Text>, std::string> labels[] = {
        {TitleText, Localization::Get("menu", "settings")},
        {SoundEffectsText, Localization::Get("menu", "sound_effects")},
        {MusicText, Localization::Get("menu", "music")},
        {AnnouncerText, Localization::Get("menu", "announcer")},
        {NotificationsText, Localization::Get("menu", "notifications")},
        {LegalButtonText, LEGAL_BUTTON},
        {PrivacyButtonText, PRIVACY_BUTTON},
        {FeedbackButtonText, Localization::Get("buttons", "feedback")}};
    for (const auto& [ref, text] : labels) {
        if (Text* t = ref.Get()) t->text = text;
    }
}

void SubMenu_Settings::Activate() {
    // Covers a menu opened before the start event, which would otherwise show switches without
    // texts or handlers.
    if (!_setUp) SetUp();
    SetInteractable(true);
    if (Text* name = PlayerNameText.Get()) {
        // The name is read at every opening, so a change of user shows up the next time the menu
        // is activated.
        const AppUser* user = Global::CurrentAppUser();
        name->text = user ? user->Name() : std::string("Anonymous");
    }
    // Preference-backed developer switches are created as off and get their stored state here,
    // again at each opening. Action switches are not in this map, since they hold no state.
    for (const auto& [key, ref] : _cheats) {
        if (SwitchToggle* toggle = ref.Get()) toggle->SetState(Preferences::GetPref(key));
    }
}

void SubMenu_Settings::Deactivate() {
    SetInteractable(false);
}

// ---- the switches -----------------------------------------------------------------------

void SubMenu_Settings::OnValueChangingSFX(SwitchToggle& toggle) {
    LogSwitch("OnValueChangingSFX", toggle.IsOn());
    Preferences::SetPref(AudioEngine::EFFECTS_SWITCH, toggle.IsOn());
    Click();  // heard only when switched on
}

void SubMenu_Settings::OnValueChangingMusic(SwitchToggle& toggle) {
    LogSwitch("OnValueChangingMusic", toggle.IsOn());
    Preferences::SetPref(AudioEngine::MUSIC_SWITCH, toggle.IsOn());
    // Besides storing the preference, the switch acts on the music itself: on asks for the main
    // menu's track at menu volume, off pauses what is playing. Without an audio engine just the
    // preference changes.
    if (AudioEngine* audio = AudioEngine::TryInstance()) {
        if (toggle.IsOn()) {
            audio->PlayMusic(AudioEngine::MAIN_MENU_MUSIC, AudioEngine::MENU_VOLUME);
        } else {
            audio->PauseMusic();
        }
    }
    Click();
}

void SubMenu_Settings::OnValueChangingAnnouncer(SwitchToggle& toggle) {
    LogSwitch("OnValueChangingAnnouncer", toggle.IsOn());
    Preferences::SetPref(AudioEngine::ANNOUNCER_SWITCH, toggle.IsOn());
    Click();
}

// The service keeps the switch under "NotifsEnabled" and follows it at once: switched
// off, nothing more is scheduled and what is pending is cancelled.
void SubMenu_Settings::OnValueChangingNotifications(SwitchToggle& toggle) {
    LogSwitch("OnValueChangingNotifications", toggle.IsOn());
    NotificationService& notifications = NotificationService::Instance();
    notifications.SetEnabled(toggle.IsOn());
    if (!toggle.IsOn()) notifications.CancelPendingMessages();
    Click();
}

// ---- the buttons ---------------------------------------------------------------------------

void SubMenu_Settings::OnClickLegalButton() {
    Click();
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
        dialogs->ShowDialog(DialogScreenType::Legal);
}

void SubMenu_Settings::OnClickPrivacyPolicyButton() {
    Log::Info(std::string(LOG_TAG) + "::OnClickPrivacyPolicyButton()");
    Click();
    if (Device* device = Device::TryInstance()) device->OpenUrl(BuildSettings::PRIVACY_PAGE_URL);
}

void SubMenu_Settings::OnClickFeedbackButton() {
    Click();
    // With an empty message the mail body starts with blank lines, which leaves the player room to
    // write above the "(Enter feedback above line)" marker.
    SendFeedback("");
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: the bytes C3 A9
// turn into "%C3%A9". The unsigned type matters, because std::isalnum is undefined for negative
// values and the shift must give an index from 0 to 15.
std::string SubMenu_Settings::FixURL(const std::string& text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            escaped += static_cast<char>(c);
        } else if (c == ' ') {
            escaped += '+';
        } else {
            escaped += '%';
            escaped += HEX[c >> 4];
            escaped += HEX[c & 0x0F];
        }
    }
    // Any "+" left at this point stands for a space, since a plus sign in the input has already
    // become "%2B". So "a b+c" passes through "a+b%2Bc" and ends as "a%20b%2Bc".
    return Replace(escaped, "+", "%20");
}

std::string SubMenu_Settings::FeedbackUrl(const std::string& msg) {
    const std::string version = std::to_string(Device::APP_VERSION);
    const AppUser* user = Global::CurrentAppUser();
    // The body is filled in first and escaped as a whole afterwards, so line breaks, "&" or "?" in
    // the message can't split the URL's query. A missing user or Id leaves that field empty. The
    // argument order must follow the numbers in FEEDBACK_TEMPLATE.
    const std::string body =
        Format(FEEDBACK_TEMPLATE, {msg, user && user->Id ? *user->Id : std::string(), version,
                                   Session::AuthId(), Device::OperatingSystem(), Device::Model()});
    // Each part is escaped on its own, before it goes into the URL, so the template's own "?" and
    // "&" stay separators. For version 7 the subject becomes
    // "Kestrix%20Feedback%20-%20version%207".
    return Format(URL_TEMPLATE, {FixURL(BuildSettings::FEEDBACK_ADDRESS),
                                 FixURL(Format(FEEDBACK_SUBJECT, {version})), FixURL(body)});
}

void SubMenu_Settings::SendFeedback(const std::string& msg) {
    const std::string url = FeedbackUrl(msg);
    Log::Info(std::string(LOG_TAG) + " SendFeedback('" + url + "')");
    if (Device* device = Device::TryInstance()) device->OpenUrl(url);
}

// ---- developer options ------------------------------------------------------------------------

void SubMenu_Settings::BuildDebugOptions() {
    Node* list = SettingsList.Get();
    if (!list || !SettingsEntry) {
        Log::Error(std::string(LOG_TAG) + " No list or entry template for the developer options");
        return;
    }
    Ref<SubMenu_Settings> self = this;
    for (const DebugOption& option : DebugOptions()) {
        // Each option gets its own node from the factory; when that returns null, the option is
        // left out and the rest are still built.
        auto entry = SettingsEntry();
        if (!entry) continue;
        Node& placed = list->AddChild(std::move(entry));
        placed.SetName(option.Key);
        if (Node* title = placed.FindDescendant("Title")) {
            if (auto* text = title->GetComponent<Text>()) text->text = option.Title;
        }
        Node* toggleNode = placed.FindDescendant("Toggle");
        SwitchToggle* toggle = toggleNode ? toggleNode->GetComponent<SwitchToggle>() : nullptr;
        if (!toggle) continue;
        toggle->SetState(false);
        // An option is registered only once its switch is found, so DebugOptionCount counts the
        // options that have a working switch.
        _cheatTitles[option.Key] = option.Title;
        _debugSwitches[option.Key] = toggle;
        const std::string key = option.Key;
        if (option.Preference) {
            _cheats[key] = toggle;
            // Needs just the key, as it writes the preference without using the menu. The action
            // branch below calls a member function, so it goes through a Ref to the menu.
            toggle->SwitchToggleDelegate = [key](SwitchToggle& t) {
                Preferences::SetPref(key, t.IsOn());
                Click();
            };
        } else {
            toggle->SwitchToggleDelegate = [self, key](SwitchToggle& t) {
                if (SubMenu_Settings* menu = self.Get()) menu->OnDebugAction(key, t);
            };
        }
    }
}

void SubMenu_Settings::OnDebugAction(const std::string& key, SwitchToggle& toggle) {
    // Action switches work like push buttons: turning one on runs the action and the switch goes
    // straight back to off. SetState doesn't call the delegate, so this reset doesn't lead back in
    // here. It comes before the action, so the switch is already off even when "Throw Exception"
    // leaves the function.
    if (!toggle.IsOn()) return;
    toggle.SetState(false);
    UserData& profile = Global::CurrentUserData();
    if (key == "Throw Exception") {
        // The click is played here because the throw skips the one at the end.
        Click();
        throw std::runtime_error("CHEAT: Exception, a test of the crash reports");
    }
    if (key == "Autoplay Social Game") {
        // Moves the main menu to the social section before the play-through starts.
        // AutoplaySocialGame is optional; when it is unset, just a warning is logged.
        Global::MainMenuSelectEvent().Raise(MainMenuSelect::Social);
        if (AutoplaySocialGame) {
            AutoplaySocialGame();
        } else {
            Log::Warning(std::string(LOG_TAG) + " No play-through harness in this game");
        }
    } else if (key == "500 Coins") {
        profile.AddCoins(500);
    } else if (key == "500 Chips") {
        profile.AddChips(500);
    } else if (key == "500 XP") {
        profile.AddXp(500);
    } else if (key == "65000 XP") {
        profile.AddXp(65000);
    } else if (key == "Spins 10") {
        profile.AddItem("spin", 10, false);
    } else if (key == "Player Poor") {
        MakePlayerPoor(profile);
    } else if (key == "Reset Player") {
        ResetPlayer(profile);
    } else if (key == "Achievements") {
        GrantAchievementStats(profile);
    }
    if (ShowsToast(key)) {
        ToastNotification::CreateToaster(Format(CHEAT_TOAST, {key}), CHEAT_TOAST_SECONDS);
    }
    if (key != "Autoplay Social Game") Click();
}

SwitchToggle* SubMenu_Settings::DebugSwitch(const std::string& key) const {
    // Uses find, as operator[] would add an empty entry for an unknown key.
    auto it = _debugSwitches.find(key);
    return it == _debugSwitches.end() ? nullptr : it->second.Get();
}

}  // namespace Kestrix
