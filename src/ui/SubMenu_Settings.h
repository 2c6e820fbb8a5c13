#pragma once
// SubMenu_Settings: the settings sub-menu of the main menu. It shows the player's name,
// four switches (sound effects, music, announcer, notifications) kept as local
// preferences, which take effect at once, and three buttons: the legal notices, the
// privacy policy page and feedback by e-mail (the desktop's mail handler). Debug builds
// also list the developer options: switches of the developer preferences and actions
// that grant resources or reset the player; other builds never build them.
//
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "ui/MainMenu.h"
#include "ui/SwitchToggle.h"

namespace Kestrix {

class SubMenu_Settings : public SubMenu {
  public:
    static constexpr const char* LOG_TAG = "[SubMenu_Settings]";
    static constexpr const char* LEGAL_BUTTON = "Legal";
    static constexpr const char* PRIVACY_BUTTON = "Privacy Policy";
    static constexpr const char* FEEDBACK_SUBJECT = "Kestrix Feedback - version {0}";
    static constexpr const char* URL_TEMPLATE = "mailto:{0}?subject={1}&body={2}";
    static constexpr const char* FEEDBACK_TEMPLATE =
        "{0}\n\n(Enter feedback above line)\n\nZUL AppUserId: {1}\nApp Version: {2}\nAuthId: "
        "{3}\nOS: {4}\nModel: {5}\n\nAll typos blamed on virtual keyboards.\n\n";
    static constexpr const char* CHEAT_TOAST = "CHEAT: Gaining {0}";
    static constexpr float CHEAT_TOAST_SECONDS = 1;

    // One developer option: its preference key or action name, and its title.
    struct DebugOption {
        std::string Key;
        std::string Title;
        bool Preference;  // a switch stored under Key; else an action
    };
    static const std::vector<DebugOption>& DebugOptions();

    // Set up with the sub-menu's template.
    Ref<Text> TitleText, SoundEffectsText, MusicText, AnnouncerText, NotificationsText;
    Ref<SwitchToggle> SoundEffectsSwitch, MusicSwitch, AnnouncerSwitch, NotificationsSwitch;
    Ref<Node> SettingsList;                                // holds the developer options
    std::function<std::shared_ptr<Node>()> SettingsEntry;  // a switch ("Toggle") and "Title"
    Ref<Text> PlayerNameText;
    Ref<Text> LegalButtonText, PrivacyButtonText, FeedbackButtonText;

    // Plays one social turn by the automated play-through harness and refreshes the
    // social list ("Autoplay Social Game"); set by whoever offers the harness.
    static inline std::function<void()> AutoplaySocialGame;

    SubMenu_Settings() { SubMenuType = MainMenuSelect::Settings; }
    void Activate() override;
    void Deactivate() override;

    void OnValueChangingSFX(SwitchToggle& toggle);
    void OnValueChangingMusic(SwitchToggle& toggle);
    void OnValueChangingAnnouncer(SwitchToggle& toggle);
    void OnValueChangingNotifications(SwitchToggle& toggle);
    void OnClickLegalButton();
    void OnClickPrivacyPolicyButton();
    void OnClickFeedbackButton();
    // Opens a mail to the feedback address with `msg` above the device's details.
    void SendFeedback(const std::string& msg);
    // The mail URL SendFeedback opens.
    static std::string FeedbackUrl(const std::string& msg);
    // `text` URL-escaped, with every "+" then written as "%20".
    static std::string FixURL(const std::string& text);

    // The developer option's switch, or nullptr (release builds have none).
    SwitchToggle* DebugSwitch(const std::string& key) const;
    size_t DebugOptionCount() const { return _cheatTitles.size(); }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void SetUp();
    void BuildDebugOptions();
    void OnDebugAction(const std::string& key, SwitchToggle& toggle);

    std::map<std::string, std::string> _cheatTitles;          // option key -> title
    std::map<std::string, Ref<SwitchToggle>> _cheats;         // preference-backed options
    std::map<std::string, Ref<SwitchToggle>> _debugSwitches;  // every option's switch
    bool _setUp = false;
    Subscription _start;
};

}  // namespace Kestrix
