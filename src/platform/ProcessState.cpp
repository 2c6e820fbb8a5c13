/*
 * Keeps the reset functions in a list that is sorted on insertion, so running them and listing
 * their names are plain walks from front to back.
 */
#include "platform/ProcessState.h"

#include <algorithm>

namespace Kestrix {

std::vector<ProcessState::Entry>& ProcessState::Entries() {
    static std::vector<Entry> entries;
    return entries;
}

bool ProcessState::Register(const char* name, int rank, ResetFunction reset) {
    std::vector<Entry>& entries = Entries();
    const auto same = [reset](const Entry& e) { return e.reset == reset; };
    if (std::ranges::any_of(entries, same)) return true;
    Entry entry{name, rank, reset};
    // Higher ranks sort first and equal ranks go by name: ranks 0, 201 and 200 are stored as 201,
    // 200, 0.
    const auto runsBefore = [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank > b.rank : a.name < b.name;
    };
    entries.insert(std::ranges::upper_bound(entries, entry, runsBefore), std::move(entry));
    return true;
}

void ProcessState::ResetAll() {
    for (const Entry& entry : Entries()) entry.reset();
}

std::vector<std::string> ProcessState::Names() {
    std::vector<std::string> names;
    for (const Entry& entry : Entries()) names.push_back(entry.name);
    return names;
}

}  // namespace Kestrix
