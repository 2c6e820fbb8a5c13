// Every text of every language in the box it is drawn in, with the fonts the game draws
// it in: laid out as the renderer lays it out (FitText, SDL_ttf, the language's font and
// its numeral font), on phones and tablets. A text fails when it overflows its box even
// at the smallest size the renderer tries, when it must be drawn much smaller than its
// box's size to fit (crammed), or when a one-line box (a button) wraps it.
//
// The boxes are read from the templates that build them, so a box that shrinks or a
// text that grows is caught; the keys drawn in each are named here, or taken from the
// dialog catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "economy/EconomyTemplates.h"
#include "economy/SpinForChips.h"
#include "platform/Paths.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/FontSet.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/TextLayout.h"
#include "round/RoundTemplates.h"
#include "tutorial/Tutorial.h"
#include "ui/DialogCatalogue.h"
#include "ui/Localization.h"
#include "ui/MainMenuTemplates.h"
#include "ui/ShellTemplates.h"
#include "ui/SubMenuTemplates.h"

namespace Kestrix {
namespace {

// A text drawn smaller than this share of its box's size reads as crammed.
constexpr float SMALLEST_SHARE = 0.8f;

// One key's text, or a text made of keys (`compose` builds it in the current language).
struct Shown {
    std::string name;  // for the report: "buttons/ok"
    std::function<std::string()> compose;
};

Shown KeyText(const std::string& category, const std::string& id) {
    return {category + "/" + id, [=] { return Localization::Get(category, id); }};
}

Shown TwoLines(const std::string& category, const std::string& id) {
    return {category + "/" + id,
            [=] { return Localization::TryInstance()->GetTwoLines(category, id); }};
}

Shown CatalogueText(const DialogCatalogue::TextKey& key) {
    return {key.category + "/" + key.id, [key] { return DialogCatalogue::Resolve(key, {}); }};
}

struct Box {
    std::string name;  // the template's node: "DialogButton/Label"
    Vec2 size;
    float fontSize = 0;
    Text::Align align = Text::Align::Center;
    bool wrap = true;      // Text::wrap
    bool oneLine = false;  // wrapping into lines there is a fault
    std::vector<Shown> texts;
};

const Text& TextAt(const Node& root, const std::string& path) {
    const Node* node = &root;
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        node = node ? node->FindDescendant(part) : nullptr;
    }
    const Text* text = node ? node->GetComponent<Text>() : nullptr;
    if (!text) throw std::runtime_error("no text at " + root.Name() + "/" + path);
    return *text;
}

Box BoxOf(const Node& root, const std::string& path, bool oneLine, std::vector<Shown> texts) {
    const Text& text = TextAt(root, path);
    return {root.Name() + "/" + path,
            text.GetNode().size,
            text.fontSize,
            text.align,
            text.wrap,
            oneLine,
            std::move(texts)};
}

// The catalogue's titles, texts and button labels by the kind of dialog they appear in.
struct CatalogueTexts {
    std::map<DialogKind, std::vector<Shown>> titles, texts, subTexts;
    std::vector<Shown> buttons, captions;
};

CatalogueTexts FromCatalogue() {
    CatalogueTexts out;
    std::set<std::string> buttonKeys;
    for (int i = 1; i <= static_cast<int>(DialogScreenType::ExitApp); ++i) {
        const auto& entry = DialogCatalogue::For(static_cast<DialogScreenType>(i));
        auto add = [&](std::map<DialogKind, std::vector<Shown>>& into,
                       const DialogCatalogue::TextKey& key) {
            if (!key.id.empty()) into[entry.kind].push_back(CatalogueText(key));
        };
        add(out.titles, entry.title);
        add(out.texts, entry.text);
        add(out.subTexts, entry.subText);
        if (!entry.caption.id.empty()) out.captions.push_back(CatalogueText(entry.caption));
        for (const auto& button : entry.buttons) {
            if (!button.label.id.empty() && buttonKeys.insert(button.label.id).second)
                out.buttons.push_back(CatalogueText(button.label));
        }
    }
    return out;
}

const nlohmann::json& EnglishTable() {
    static const nlohmann::json table = [] {
        std::ifstream in(Paths::ContentDirectory() / "strings" / "en.json");
        return nlohmann::json::parse(in);
    }();
    return table;
}

// Every box of one layout, read from its templates.
std::vector<Box> Boxes(bool tablet) {
    std::vector<Box> boxes;
    const CatalogueTexts catalogue = FromCatalogue();
    boxes.push_back(BoxOf(*ShellTemplates::BuildDialogButton(), "Label", true, catalogue.buttons));
    struct KindBox {
        DialogKind kind;
        const char* title;
        const char* text;
    };
    for (const KindBox& k : {KindBox{DialogKind::Message, "DialogTitle", "DialogText"},
                             KindBox{DialogKind::MessageImage, "DialogTitle", "DialogText"},
                             KindBox{DialogKind::Image, "DialogTitle", nullptr},
                             KindBox{DialogKind::SimpleMessage, nullptr, "DialogText"},
                             KindBox{DialogKind::LoadingOverlay, nullptr, "MessageText"}}) {
        auto dialog = ShellTemplates::BuildDialog(k.kind, tablet);
        if (k.title) boxes.push_back(BoxOf(*dialog, k.title, true, catalogue.titles.at(k.kind)));
        if (k.text) boxes.push_back(BoxOf(*dialog, k.text, false, catalogue.texts.at(k.kind)));
        if (k.kind == DialogKind::Image)
            boxes.push_back(BoxOf(*dialog, "DialogImageCaption", true, catalogue.captions));
    }
    auto found = ShellTemplates::BuildDialog(DialogKind::NewSocialGame, tablet);
    boxes.push_back(
        BoxOf(*found, "DialogTitle", true, catalogue.titles.at(DialogKind::NewSocialGame)));
    boxes.push_back(BoxOf(
        *found, "DialogSubText", true,
        {KeyText("social", "active_just_now"),
         KeyText("social", "active_over_a_week"),
         {"social/active_since + minutes_ago", [] {
              return Localization::Get(
                  "social", "active_since",
                  {{"{when}", Localization::Get("social", "minutes_ago", {{"{number}", "59"}})}});
          }}}));

    auto screen = RoundTemplates::BuildGameScreen(tablet);
    boxes.push_back(
        BoxOf(*screen, "NextBallButton/Label", true, {KeyText("buttons", "next_ball")}));
    if (!tablet)
        boxes.push_back(BoxOf(*screen, "BingoButton/Label", true, {KeyText("buttons", "bingo")}));
    if (tablet)
        boxes.push_back(BoxOf(*RoundTemplates::BuildCard(), "BingoButton/Label", true,
                              {KeyText("buttons", "bingo")}));

    // The main menu: its tabs and the counters' two-line labels.
    auto menu = MainMenuTemplates::BuildMainMenuScreen(tablet);
    for (const char* tab : {"social", "solo", "shop"})
        boxes.push_back(
            BoxOf(*menu, std::string("Tab_") + tab + "/Label", true, {KeyText("menu", tab)}));
    boxes.push_back(
        BoxOf(*menu, "Collectables/Label", false, {TwoLines("menu", "collectable_items")}));
    boxes.push_back(
        BoxOf(*menu, "UnlockedCities/Label", false, {TwoLines("menu", "cities_unlocked")}));

    // The settings: the switches' names and the feedback button.
    auto settings = SubMenuTemplates::BuildSettings(tablet);
    boxes.push_back(BoxOf(*settings, "TitleText", true, {KeyText("menu", "settings")}));
    const std::pair<const char*, const char*> rows[] = {{"SoundEffectsText", "sound_effects"},
                                                        {"MusicText", "music"},
                                                        {"AnnouncerText", "announcer"},
                                                        {"NotificationsText", "notifications"}};
    for (const auto& [node, key] : rows)
        boxes.push_back(BoxOf(*settings, node, true, {KeyText("menu", key)}));
    boxes.push_back(
        BoxOf(*settings, "FeedbackButton/Label", true, {KeyText("buttons", "feedback")}));

    // An achievement's row: every achievement's name and description.
    auto row = SubMenuTemplates::BuildAchievementRow();
    Box names = BoxOf(*row, "Title", true, {});
    Box descriptions = BoxOf(*row, "Description", false, {});
    for (const auto& [id, text] : EnglishTable().at("achievements").items()) {
        if (id.ends_with("_name")) names.texts.push_back(KeyText("achievements", id));
        if (id.ends_with("_description")) descriptions.texts.push_back(KeyText("achievements", id));
    }
    boxes.push_back(std::move(names));
    boxes.push_back(std::move(descriptions));

    // The shop's tabs and the slot machine's buttons.
    auto shop = EconomyTemplates::BuildShopSubMenu(tablet);
    const char* tabs[] = {"chips_coins", "time", "powers", "keys"};
    for (int i = 0; i < 4; ++i)
        boxes.push_back(
            BoxOf(*shop, "Tab_" + std::to_string(i) + "/Label", true, {KeyText("shop", tabs[i])}));
    auto slots = EconomyTemplates::BuildSpinForChipsDialog(tablet);
    boxes.push_back(BoxOf(*slots, "SpinButton/Label", true, {KeyText("buttons", "spin")}));
    boxes.push_back(BoxOf(*slots, "BuyButton/Label", true, {KeyText("buttons", "buy")}));

    // The last-chance banner: its offer, and its buy button with the price under it.
    auto banner = RoundTemplates::BuildLastChanceNotification();
    boxes.push_back(
        BoxOf(*banner, "Content/Message", false, {KeyText("messaging", "extend_time")}));
    boxes.push_back(BoxOf(*banner, "BuyButton/Label", false,
                          {KeyText("buttons", "extend"),
                           {"buttons/buy_and_extend + a price", [] {
                                return Localization::Get("buttons", "buy_and_extend") + "\n$0.99";
                            }}}));

    // The tutorial's instructions: the toast's panel placed over the instruction area,
    // its message within the tutorial's margins.
    const Node* area = screen->FindDescendant("InstructionArea");
    if (!area) throw std::runtime_error("no instruction area");
    boxes.push_back({"GameScreen/InstructionArea (the tutorial's panel)",
                     area->size - Tutorial::INSTRUCTION_MARGIN * 2.0f,
                     Tutorial::INSTRUCTION_FONT_SIZE,
                     Text::Align::Center,
                     true,
                     false,
                     {KeyText("tutorial", "match"), KeyText("tutorial", "another_match"),
                      TwoLines("tutorial", "no_match"), KeyText("tutorial", "try_your_own"),
                      KeyText("tutorial", "power_ready")}});

    // The free spin's button: the longest countdowns it shows (ten hours or more are
    // more than a spin ever waits).
    auto chips = EconomyTemplates::BuildGetChipsButton(tablet);
    const Shown free = KeyText("menu", "free_chips");
    const Shown hours{"menu/hours_minutes", [] { return FreeSpinClock::Format(9 * 3600 + 3540); }};
    if (tablet) {
        boxes.push_back(BoxOf(*chips, "Message", true, {free, KeyText("menu", "slots_in")}));
        boxes.push_back(BoxOf(*chips, "Time", true, {hours}));
    } else {
        boxes.push_back(BoxOf(*chips, "Message", true,
                              {free, {"menu/slots_in + menu/hours_minutes", [] {
                                          return Localization::Get("menu", "slots_in") + " " +
                                                 FreeSpinClock::Format(9 * 3600 + 3540);
                                      }}}));
    }
    return boxes;
}

// Sample values for the placeholders a caller fills in.
std::string WithSampleValues(std::string text) {
    static const std::regex placeholder("\\{[A-Za-z0-9_]+\\}");
    return std::regex_replace(text, placeholder, "99");
}

class TextFit : public ::testing::TestWithParam<bool> {};

TEST_P(TextFit, EveryTextOfEveryLanguageFitsTheBoxItIsDrawnIn) {
    const bool tablet = GetParam();
    HeadlessPlatform::Options options;
    options.tablet = tablet;
    HeadlessPlatform platform(options);
    const std::vector<Box> boxes = Boxes(tablet);
    for (const Box& box : boxes) ASSERT_FALSE(box.texts.empty()) << box.name << " has no texts";
    const auto aspect = [](const std::string&) { return 1.0f; };
    for (const std::string& language : Localization::Languages()) {
        Localization localization;
        ASSERT_TRUE(localization.Load(Paths::ContentDirectory() / "strings", language));
        FontSet fonts(FontFileFor(language), NumeralFontFileFor(language));
        ASSERT_TRUE(fonts.Available()) << language;
        const MetricsAtSize metricsAt = [&](int px) { return fonts.MetricsAt(px, aspect); };
        for (const Box& box : boxes) {
            for (const Shown& shown : box.texts) {
                const std::string text = WithSampleValues(shown.compose());
                const int wanted = static_cast<int>(std::lround(box.fontSize));
                int px = wanted;
                const TextBlock block = FitText(ParseTextTokens(text), metricsAt, px, box.size.x,
                                                box.size.y, box.align, box.wrap);
                const float lineHeight = metricsAt(px)->lineHeight;
                const int lines = static_cast<int>(std::lround(block.height / lineHeight));
                const bool overflows =
                    (box.wrap ? block.widestWord : block.width) > box.size.x + 0.5f ||
                    block.height > box.size.y + LINE_GAP_SLACK * lineHeight + 0.5f;
                const bool crammed = static_cast<float>(px) < SMALLEST_SHARE * box.fontSize;
                const bool wraps = box.oneLine && lines > 1;
                EXPECT_FALSE(overflows || crammed || wraps)
                    << language << " " << shown.name << " in " << box.name << " ("
                    << (tablet ? "tablet" : "phone") << ", " << box.size.x << " x " << box.size.y
                    << " at " << box.fontSize << "): "
                    << (overflows ? "overflows"
                        : crammed ? "crammed"
                                  : "wraps")
                    << ", " << lines << " line(s) at " << px << " px, " << block.width << " x "
                    << block.height << ": \"" << text << "\"";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextFit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
}  // namespace Kestrix
