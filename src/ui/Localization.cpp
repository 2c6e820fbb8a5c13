#include "ui/Localization.h"

namespace Kestrix {

std::string Localization::GetString(const std::string& category, const std::string& stringId,
                                    const Replacements& stringReplace) const {
    auto cat = _table.find(category);
    if (cat == _table.end() || !cat->is_object()) return INVALID;
    auto entry = cat->find(stringId);
    if (entry == cat->end() || !entry->is_string()) return INVALID;
    std::string text = entry->get<std::string>();
    for (const auto& [placeholder, value] : stringReplace) {
        for (size_t pos = text.find(placeholder); pos != std::string::npos;
             pos = text.find(placeholder, pos + value.size())) {
            text.replace(pos, placeholder.size(), value);
        }
    }
    return text;
}

std::string Localization::GetString(const std::string& category, const std::string& stringId,
                                    int stringIndex) const {
    auto cat = _table.find(category);
    if (cat == _table.end() || !cat->is_object()) return INVALID;
    auto entry = cat->find(stringId);
    if (entry == cat->end() || !entry->is_array() || stringIndex < 0 ||
        static_cast<size_t>(stringIndex) >= entry->size() ||
        !(*entry)[static_cast<size_t>(stringIndex)].is_string())
        return INVALID;
    return (*entry)[static_cast<size_t>(stringIndex)].get<std::string>();
}

std::string Localization::Get(const std::string& category, const std::string& stringId,
                              const Replacements& stringReplace) {
    Localization* loc = TryInstance();
    return loc ? loc->GetString(category, stringId, stringReplace) : INVALID;
}

}  // namespace Kestrix
