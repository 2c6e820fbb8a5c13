/*
 * Keeps the player's power-up counts and spender mark in step with the account's data and reads
 * names and login time from its internal part. ObjectBase::ParseAPIResponse calls Load after
 * filling ObjectData; from then on the members are the working copy. Save writes them back and
 * leaves it to ObjectBase::Save to send them if something changed.
 */
#include "profile/AppUser.h"

#include "backend/TransactionManager.h"
#include "platform/Log.h"

namespace Kestrix {

void AppUser::Load(const ValueMap& data) {
    // An absent, null or unconvertible value leaves the field as it was, so a partial answer does
    // not reset a count to 0.
    auto read = [&data](const char* key, auto& field) {
        const Value* value = data.Find(key);
        if (!value || value->IsNull()) return;
        using T = std::remove_reference_t<decltype(field)>;
        if (auto converted = ConvertValue<T>(*value)) {
            field = *converted;
        } else {
            Log::Warning(std::string(LOG_TAG) + " Skipping " + key + ": " + value->KindName());
        }
    };
    read("numNormalPowerups", NumNormalPowerups);
    read("numElitePowerups", NumElitePowerups);
    read("spender", _spender);
}

void AppUser::Save(SaveCallback callback) {
    // A value that differs from what the data holds marks the account dirty, so the
    // counts and the spender mark reach the backend; an unchanged account sends nothing.
    auto write = [this](const char* key, Value value) {
        // A key the data does not hold yet counts as changed, even for 0. With 3 held and
        // NumNormalPowerups still 3, nothing is marked.
        const Value* held = ObjectData.Find(key);
        if (held && *held == value) return;
        ObjectData.Set(key, std::move(value));
        MarkDirty();
    };
    write("numNormalPowerups", Value(NumNormalPowerups));
    write("numElitePowerups", Value(NumElitePowerups));
    write("spender", Value(_spender));
    if (!IsValid()) {
        // Not a server object (nobody logged in): there is nothing to save into.
        if (callback) callback(false, Error());
        return;
    }
    ObjectBase::Save(std::move(callback));
}

const ValueMap* AppUser::UserEntry() const {
    // GetInternal throws while the account is an unfetched reference, so the name getters do too.
    // The pointer leads into Internal and lasts only until that map changes.
    const Value* user = GetInternal("user");
    return user ? user->TryMap() : nullptr;
}

std::optional<std::string> AppUser::FirstName() const {
    const ValueMap* user = UserEntry();
    const Value* first = user ? user->Find("first_name") : nullptr;
    if (!first) return std::string("Anonymous");
    if (const std::string* text = first->TryText()) return *text;
    return std::nullopt;
}

std::optional<std::string> AppUser::LastName() const {
    const ValueMap* user = UserEntry();
    const Value* last = user ? user->Find("last_name") : nullptr;
    if (!last) return std::string();
    if (const std::string* text = last->TryText()) return *text;
    return std::nullopt;
}

std::string AppUser::Name() const {
    const std::string first = FirstName().value_or("");
    const std::string last = LastName().value_or("");
    // The first name decides: an empty or non-text one gives "Anonymous" even when there is a last
    // name.
    if (first.empty()) return "Anonymous";
    if (last.empty()) return first;
    return first + " " + last;
}

int64_t AppUser::LastLoginTime() const {
    const Value* login = GetInternal("login");
    if (!login) return 0;
    return ConvertValue<int64_t>(*login).value_or(0);
}

void AppUser::MarkAsSpender() {
    _spender = true;
    // Goes through the full Save, so changed power-up counts are sent along with the mark.
    Save(nullptr);
}

void AppUser::GetRandom(RandomUserCallback callback) {
    ValueMap extra;
    extra.Set("auth", true);
    GetFromKey("_Random", Value(""), extra,
               [callback = std::move(callback)](ObjectPtr object, const Error& error) {
                   // The cast gives none for an object of another class.
                   if (callback) callback(std::dynamic_pointer_cast<AppUser>(object), error);
               });
}

void AppUser::GetMessages(MessagesCallback callback) {
    ValueMap params;
    params.Set("id", Id ? Value(*Id) : Value());
    TransactionManager::Instance().Request(
        TransServiceType::MessageGet, std::move(params),
        [callback = std::move(callback)](TransactionResponse response) {
            if (!response.Data) {
                Log::Error(std::string(LOG_TAG) + " GetMessages - Invalid response data (null)");
                if (callback) callback(false, std::nullopt, response.Error);
                return;
            }
            std::optional<ValueMap> messages;
            if (const Value* found = response.Data->Find("messages")) {
                if (const ValueMap* map = found->TryMap()) messages = *map;
            }
            // Success depends on the error alone, so it can come with no messages when "messages"
            // is missing or not an object.
            if (callback) callback(!response.Error.IsError(), messages, response.Error);
        });
}

}  // namespace Kestrix
