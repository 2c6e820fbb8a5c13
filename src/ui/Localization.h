#pragma once
// Localization: every visible text is a (category, id) key in a string table.
// A missing key answers the marker "***INVALID***"; placeholders ("{numSeconds}")
// are replaced by the caller's values.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Singleton.h"

namespace Kestrix {

class Localization : public ProcessWide<Localization> {
  public:
    static constexpr const char* LOG_TAG = "Localization";
    static constexpr const char* INVALID = "***INVALID***";
    using Replacements = std::map<std::string, std::string>;

    // Installs the table of the chosen language (category -> id -> text).
    void SetTable(nlohmann::json table) { _table = std::move(table); }

    std::string GetString(const std::string& category, const std::string& stringId,
                          const Replacements& stringReplace = {}) const;

    // Item `stringIndex` of a list entry; INVALID when the entry is no list or too short.
    std::string GetString(const std::string& category, const std::string& stringId,
                          int stringIndex) const;

    // The text in place of a missing Localization component or key.
    static std::string Get(const std::string& category, const std::string& stringId,
                           const Replacements& stringReplace = {});

  private:
    nlohmann::json _table = nlohmann::json::object();
};

}  // namespace Kestrix
