#pragma once
// The dialog catalogue: for each dialog type its kind, the keys of its title and
// text, its buttons in the order they are added and its picture. Keys are
// localization keys (category / id); a literal stands for a text the game shows
// as it is.
#include <map>
#include <string>
#include <vector>

#include "ui/DialogScreen.h"

namespace Kestrix {

struct DialogCatalogue {
    struct TextKey {
        std::string category, id;
        std::string literal;    // shown as it is when set (not localized)
        bool replaced = false;  // the caller's placeholders apply
        bool Empty() const { return id.empty() && literal.empty(); }
    };
    struct ButtonEntry {
        KestrixButtonType type;
        TextKey label;
    };
    struct Entry {
        DialogKind kind = DialogKind::Message;
        bool scrim = true;  // Message kind: dim the screen
        TextKey title, text, subText;
        std::vector<ButtonEntry> buttons;
        std::string image;   // the image kinds' picture
        TextKey caption;     // the Image kind: the label of the button its picture shows
        bool known = false;  // types 1..43
    };

    static const Entry& For(DialogScreenType type);
    // The text of a key in the current language, with the placeholders applied.
    static std::string Resolve(const TextKey& key,
                               const std::map<std::string, std::string>& replace);
};

}  // namespace Kestrix
