/*
 * Describes the dialogs as data, so their wording, buttons and pictures can be changed without
 * touching the screens. Build fills an array indexed by the numeric value of the dialog type, with
 * small helpers that put together keys, buttons and entries. For builds that table on its first
 * call and hands out references into it, or a blank entry for a value outside it. Entries hold
 * keys instead of finished texts; Resolve turns a key into words each time it is asked, so the
 * table itself does not depend on the language.
 */
#include "ui/DialogCatalogue.h"

#include <array>

#include "ui/Localization.h"

namespace Kestrix {
namespace {

using K = DialogKind;
using B = KestrixButtonType;
using T = DialogScreenType;
using Entry = DialogCatalogue::Entry;
using TextKey = DialogCatalogue::TextKey;
using ButtonEntry = DialogCatalogue::ButtonEntry;

TextKey Key(std::string category, std::string id, bool replaced = false) {
    // The blank third field is the literal: were it filled, Resolve would return it and not look
    // at the category or id.
    return {std::move(category), std::move(id), "", replaced};
}
// A catalogue button's label: category "buttons" unless another is given.
ButtonEntry Btn(B type, std::string id, std::string category = "buttons") {
    // Labels made here do not take the caller's placeholders. A button that needs them, like the
    // one of NewSocialGame, spells out its Key with true.
    return {type, Key(std::move(category), std::move(id))};
}

Entry Message(TextKey title, TextKey text, std::vector<ButtonEntry> buttons) {
    Entry e;
    e.kind = K::Message;
    e.title = std::move(title);
    e.text = std::move(text);
    e.buttons = std::move(buttons);
    return e;
}

// Starts from a Message entry and then overrides the kind, so a default added to Message reaches
// the picture dialogs too.
Entry MessageImage(TextKey title, TextKey text, std::vector<ButtonEntry> buttons,
                   std::string image) {
    Entry e = Message(std::move(title), std::move(text), std::move(buttons));
    e.kind = K::MessageImage;
    e.image = std::move(image);
    return e;
}

// The buttons stay empty unless the code below adds them, and a key that is left out resolves to
// an empty string.
Entry Kind(K kind, TextKey title = {}, TextKey text = {}) {
    Entry e;
    e.kind = kind;
    e.title = std::move(title);
    e.text = std::move(text);
    return e;
}

// The size 44 covers the values 0 to 43 and appears again in For. A new type needs both raised,
// and its name in ToString at the matching position.
std::array<Entry, 44> Build() {
    std::array<Entry, 44> c{};
    // Plain indexing without a range check: a type with a value of 44 or more would write past the
    // array.
    auto at = [&c](T type) -> Entry& { return c[static_cast<size_t>(type)]; };
    at(T::Legal) = Kind(K::Legal);
    at(T::Options) = Kind(K::Options);
    {
        Entry e = Kind(K::NewSocialGame, Key("social", "found_match"));
        // Written out instead of using Btn because the label has its replaced flag set, so the map
        // given to Resolve reaches it.
        e.buttons = {{B::DialogAccept, Key("social", "cost_to_play", true)}};
        at(T::NewSocialGame) = e;
    }
    at(T::MessageGameExit) =
        Message(Key("generic", "are_you_sure"), Key("messaging", "forfeit_round_body"),
                {Btn(B::DialogCancel, "cancel"), Btn(B::DialogDestructive, "forfeit_round")});
    at(T::MessageNoSpins) = Message(Key("slots", "no_spins"), Key("slots", "purchase_prompt"),
                                    {Btn(B::DialogCancel, "cancel"), Btn(B::DialogAccept, "buy")});
    {
        // The empty braces leave the title key blank. The body has its replaced flag set, while
        // the two button labels do not.
        Entry e = Kind(K::SimpleMessage, {}, Key("results", "discard_chests_body", true));
        e.buttons = {Btn(B::DialogDestructive, "discard_chests"),
                     Btn(B::DialogAccept, "open_chests")};
        at(T::MessageChests) = e;
    }
    {
        Entry e = Message(Key("vungle", "thanks_title"), Key("vungle", "thanks_body", true),
                          {{B::DialogAccept, Key("vungle", "accept_chips", true)}});
        at(T::MessageVideoWatched) = e;
    }
    at(T::NotEnoughChips) =
        MessageImage(Key("shop", "not_enough_chips_title"), Key("shop", "not_enough_chips_body"),
                     {Btn(B::DialogAccept, "ok")}, "dialog_chip_20");
    at(T::NotEnoughCoins) =
        Message(Key("shop", "not_enough_coins_title"), Key("shop", "not_enough_coins_body"),
                {Btn(B::DialogAccept, "ok")});
    at(T::NotEnoughKeys) =
        Message(Key("results", "buy_keys_title"), Key("results", "buy_keys_body"),
                {Btn(B::DialogAccept, "buy_keys"), Btn(B::DialogDestructive, "cancel")});
    at(T::NoPowerups) =
        Message(Key("messsaging", "no_powers_title"), Key("messsaging", "no_powers_body"),
                {Btn(B::DialogAccept, "go_to_shop"), Btn(B::DialogCancel, "play_anyway")});
    at(T::NoKeys) =
        Message(Key("messsaging", "out_of_keys_title"), Key("messsaging", "out_of_keys_body"),
                {Btn(B::DialogAccept, "go_to_shop"), Btn(B::DialogCancel, "play_anyway")});
    at(T::ResignGame) =
        Message(Key("generic", "are_you_sure"), Key("social", "resign_body"),
                {Btn(B::DialogCancel, "cancel"), Btn(B::DialogDestructive, "resign")});
    at(T::SpinForChips) = Kind(K::SpinForChips);
    at(T::FreeElitePower2Bingos) =
        MessageImage(Key("messaging", "elite_title"), Key("messaging", "elite_body"),
                     {Btn(B::DialogAccept, "accept_1")}, "dialog_elite");
    at(T::RateApp2Bingos) =
        MessageImage(Key("messaging", "bingo_review_title"), Key("messaging", "review_body"),
                     {Btn(B::DialogAccept, "leave_review")}, "dialog_stars");
    at(T::RateAppFreeSpin) =
        Message(Key("messaging", "bingo_review_title"), Key("messaging", "review_body"),
                {Btn(B::DialogCancel, "no_thanks"), Btn(B::DialogAccept, "leave_review")});
    at(T::GooglePlusOne) = MessageImage(
        Key("messaging", "plus_one_title"), Key("messaging", "plus_one_body"),
        {Btn(B::DialogCancel, "no_thanks"), Btn(B::DialogAccept, "plus_one")}, "dialog_google");
    at(T::XpCapReached) =
        Message(Key("max_xp", "cap_reached_title"), Key("max_xp", "cap_reached_body"),
                {Btn(B::DialogCancel, "later"), Btn(B::DialogAccept, "upgrade")});
    // Shares its title key with XpCapReached and LevelLockReached, so a new title string shows in
    // all three; the body keys tell them apart.
    at(T::NewTitleUpgrade) =
        Message(Key("max_xp", "cap_reached_title"), Key("max_xp", "new_update_body"),
                {Btn(B::DialogCancel, "later"), Btn(B::DialogAccept, "upgrade")});
    at(T::LevelLockReached) =
        Message(Key("max_xp", "cap_reached_title"), Key("max_xp", "new_update_body_2"),
                {Btn(B::DialogAccept, "continue")});
    at(T::PostBlackoutMessaging) = MessageImage(
        Key("messaging", "post_blackout_title"), Key("messaging", "post_blackout_body"),
        {Btn(B::DialogAccept, "post_blackout_button")}, "dialog_elite");
    {
        Entry e = Kind(K::SimpleMessage, {}, Key("messaging", "consent_body"));
        // DialogCancelNoClose gets the same sprites as DialogCancel, but a click reports its own
        // type, so the handler can tell "learn_more" from a plain cancel.
        e.buttons = {Btn(B::DialogAccept, "ok"), Btn(B::DialogCancelNoClose, "learn_more")};
        at(T::AnalyticsConsent) = e;
    }
    // The label key comes from the "tutorial" category, hence the third argument to Btn.
    at(T::TutorialWelcome) =
        Message(Key("tutorial", "welcome_title"), Key("tutorial", "welcome_body"),
                {Btn(B::DialogAccept, "welcome_button", "tutorial")});
    at(T::UpgradeBonusConfirmation) = MessageImage(
        Key("upgrade", "confirmation_dialog_title"), Key("upgrade", "confirmation_dialog_body"),
        {Btn(B::DialogAccept, "great")}, "dialog_chip_20");
    at(T::UpgradePrompt) = MessageImage(
        Key("upgrade", "prompt_dialog_title"), Key("upgrade", "prompt_dialog_body"),
        {Btn(B::DialogCancel, "no_thanks"), Btn(B::DialogAccept, "upgrade")}, "dialog_chip_20");
    at(T::OutOfChips) =
        Message(Key("messaging", "out_of_chips_title"), Key("messaging", "out_of_chips_body"),
                {Btn(B::DialogCancel, "no_thanks"), Btn(B::DialogAccept, "earn_chips")});
    // The one Shop entry with a title; the other two leave the key blank.
    at(T::NeedMoreChips) = Kind(K::Shop, Key("messaging", "need_more_chips"));
    at(T::ShopPowerups) = Kind(K::Shop);
    at(T::ShopKeys) = Kind(K::Shop);
    at(T::TutorialBlackout) =
        Message(Key("messaging", "blackout_title"), Key("messaging", "blackout_body"),
                {Btn(B::DialogAccept, "continue")});
    at(T::TutorialDaubMistake) =
        Message(Key("tutorial", "next_ball_mistake_title"),
                Key("tutorial", "next_ball_mistake_body"), {Btn(B::DialogAccept, "got_it")});
    at(T::TutorialBingoMistake) =
        Message(Key("generic", "oops"), Key("tutorial", "bingo_mistake_body"),
                {Btn(B::DialogAccept, "got_it")});
    {
        Entry e = Kind(K::Image, Key("tutorial", "how_to"));
        e.buttons = {Btn(B::DialogAccept, "continue")};
        e.image = "tutorial_get_bingo";
        // The caption borrows a key of the "buttons" category, so the label in the picture follows
        // the current language as button labels do.
        e.caption = Key("buttons", "bingo");
        at(T::TutorialHowToBingo) = e;
    }
    at(T::ItemTypes) = Kind(K::ItemTypes, Key("help", "types"));
    // Loading and CreatingGame differ only in their text. Neither lists a button, so the entry
    // offers the player nothing to press.
    at(T::Loading) = Kind(K::LoadingOverlay, {}, Key("generic", "loading"));
    at(T::CreatingGame) = Kind(K::LoadingOverlay, {}, Key("social", "creating_game"));
    at(T::GamePaused) =
        Message({}, Key("messaging", "game_paused"), {Btn(B::DialogAccept, "resume")});
    at(T::OutOfDate) = Message(Key("help", "out_of_date_title"), Key("upgrade", "out_of_date_body"),
                               {Btn(B::DialogAccept, "upgrade")});
    at(T::ErrorWithServers) = Message(Key("generic", "oops"), Key("error", "error_with_servers"),
                                      {Btn(B::DialogAccept, "retry")});
    at(T::NeedToShutdown) = Message(Key("generic", "oops"), Key("error", "need_to_shutdown"),
                                    {Btn(B::DialogAccept, "exit")});
    {
        Entry e = Message(Key("messaging", "multi_card_title"), Key("messaging", "multi_card_body"),
                          {Btn(B::DialogAccept, "continue")});
        // Has to follow the call to Message, which returns an entry with the scrim on.
        e.scrim = false;
        at(T::TutorialCardWheel) = e;
    }
    at(T::ExitApp) = Message(Key("menu", "exit_title"), Key("menu", "exit_body"),
                             {Btn(B::DialogCancel, "cancel"), Btn(B::DialogDestructive, "exit")});
    // Slot 0 belongs to None and stays unknown. The loop marks the rest whether or not they were
    // filled above, so a type forgotten there would count as known and show an empty Message.
    for (size_t i = 1; i < c.size(); ++i) c[i].known = true;
    return c;
}

}  // namespace

// The table is a function static: built once, on first use, and alive until the program ends, so
// callers may keep the reference.
const DialogCatalogue::Entry& DialogCatalogue::For(DialogScreenType type) {
    static const std::array<Entry, 44> CATALOGUE = Build();
    static const Entry NONE{};
    const auto index = static_cast<size_t>(type);
    // A negative value becomes a huge size_t and fails the comparison just as 44 does. Both yield
    // NONE, whose known flag is false.
    return index < CATALOGUE.size() ? CATALOGUE[index] : NONE;
}

// Tries in order the literal, the blank key, the list of lines and the single string. Placeholders
// are applied in the last case only.
std::string DialogCatalogue::Resolve(const TextKey& key,
                                     const std::map<std::string, std::string>& replace) {
    if (!key.literal.empty()) return key.literal;
    if (key.id.empty()) return "";
    // A text of several lines ("need_more_chips") shows them one under the other.
    const Localization* texts = Localization::TryInstance();
    // Without a Localization instance the list check is skipped and the key goes on to the plain
    // lookup.
    if (texts && texts->IsStringList(key.category, key.id))
        return texts->GetTwoLines(key.category, key.id);
    // A key without the replaced flag gets an empty map, whatever the caller passed in.
    return Localization::Get(key.category, key.id,
                             key.replaced ? replace : Localization::Replacements{});
}

}  // namespace Kestrix
