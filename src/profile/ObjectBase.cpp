/*
 * Moves persistent objects between the backend's wire maps and the one client object per class and
 * id that the cache holds. Answers go through UpdateOrCreateObject, which finds or makes that
 * object and lets ParseAPIResponse fill it; nested references and blobs take the same path, so
 * they become pointers to shared objects. Saving first collects the changed objects reachable
 * through changed ones, then sends them one after another, the starting object last. Classes must
 * be registered before the first answer is read.
 */
#include "profile/ObjectBase.h"

#include <algorithm>

#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/AppUser.h"
#include "profile/Cache.h"
#include "profile/ClassMap.h"
#include "profile/Config.h"
#include "profile/StaticObject.h"
#include "profile/UserData.h"
#include "social/Game.h"

namespace Kestrix {
namespace {

std::string Tagged(const std::string& message) {
    return std::string(ObjectBase::LOG_TAG) + " " + message;
}

[[noreturn]] void Fail(const std::string& message) {
    throw ObjectBaseError(Tagged(message));
}

// A text member of a wire map; none when absent or null; throws for other kinds.
std::optional<std::string> TextMember(const ValueMap& data, std::string_view key) {
    // Callers choose what absence means, a default or an error of their own, while a value of an
    // unconvertible kind throws from here.
    const Value* value = data.Find(key);
    if (!value || value->IsNull()) return std::nullopt;
    auto text = ConvertValue<std::string>(*value);
    if (!text) Fail("Member '" + std::string(key) + "' is a " + value->KindName() + ", not a text");
    return text;
}

// Follows TextMember's rules for integers: absent or null gives none, which callers turn into a
// default with value_or, and an unconvertible kind throws.
template <class I>
std::optional<I> IntegerMember(const ValueMap& data, std::string_view key) {
    const Value* value = data.Find(key);
    if (!value || value->IsNull()) return std::nullopt;
    auto number = ConvertValue<I>(*value);
    if (!number)
        Fail("Member '" + std::string(key) + "' is a " + value->KindName() + ", not an integer");
    return number;
}

ValueMap IdentityParams(const ObjectBase& object) {
    ValueMap params;
    // An object without an id sends an explicit null, so the key is present in either case.
    params.Set("id", object.Id ? Value(*object.Id) : Value());
    params.Set("className", object.ClassName);
    params.Set("references", 1);
    return params;
}

void ResolveInPlace(Value& value);

void ResolveInPlace(Value& value) {
    // The test for a reference or blob must come before the one for a plain map, since both are
    // maps. A map of another "type" stays a map and is searched for objects deeper down.
    if (ObjectBase::IsObjectBaseDictionary(value)) {
        // Moved out first because the result is written over the same value.
        Value entry = std::move(value);
        value = Value(ObjectBase::CreateAndDetermineTypeOfObject(std::move(entry)));
    } else if (ValueList* list = value.TryList()) {
        for (Value& element : *list) ResolveInPlace(element);
    } else if (ValueMap* map = value.TryMap()) {
        for (auto& [key, member] : *map) ResolveInPlace(member);
    }
}

}  // namespace

ObjectBase::ObjectBase(std::string className) : ClassName(std::move(className)) {
    // Reset gives the object the default access list, so the user logged in at the time of
    // construction becomes its first member.
    Reset();
}

void ObjectBase::Load(const ValueMap&) {}

// A server class has to be registered before an answer names it, or CreateInstance throws for the
// whole answer.
void ObjectBase::RegisterClasses() {
    ClassMap::Register<Config>(Config::CLASS_NAME);
    ClassMap::Register<StaticObject>(StaticObject::CLASS_NAME);
    ClassMap::Register<Game>(Game::CLASS_NAME);
    ClassMap::Register<AppUser>(AppUser::CLASS_NAME);
    ClassMap::Register<UserData>(UserData::CLASS_NAME);
}

void ObjectBase::ResetClassState() {
    ClassMap::Clear();
    _recursiveSaveFlag = 0;
}

void ObjectBase::Reset() {
    Id.reset();
    AccessControlList = Acl::Default();
    ObjectData.clear();
    Internal.clear();
    Version = 0;
    _dirty = false;
    UpdatedAt = 0;
    CreatedAt = 0;
    _savedObjectStack.clear();
    _hasBeenFetched = false;
    _lockedForSave = false;
    // ValidateForSave raises the shared counter from 0 before it is compared, so -1 matches no
    // crawl and the object counts as not yet visited.
    _recursiveCrawlFlag = -1;
}

ValueMap ObjectReferenceForm(const ObjectBase& object) {
    return object.ToJSON();
}

ValueMap ObjectBase::ToJSON() const {
    ValueMap out;
    // These three members are what IsObjectBaseDictionary looks for, so the form resolves back to
    // the object when read. With a null id it still looks like a reference, but resolving it
    // throws.
    out.Set("id", Id ? Value(*Id) : Value());
    out.Set("className", ClassName);
    out.Set("type", "Reference");
    return out;
}

void ObjectBase::RequireFetched(const char* what) const {
    if (!IsReference()) return;
    Fail(std::string("Please call fetchIfNeeded before accessing ") + what +
         " (className: " + ClassName + ", objectId: " + Id.value_or("") + ")");
}

const Value* ObjectBase::GetInternal(std::string_view key) const {
    // Reading a reference is an error and throws, whereas a missing or null entry of a fetched
    // object only gives a warning and nullptr.
    if (IsReference()) {
        const std::string message =
            Tagged("Please call fetchIfNeeded before accessing internal properties (className: " +
                   ClassName + ", objectId: " + Id.value_or("") + ")");
        Log::Error(message);
        throw ObjectBaseError(message);
    }
    const Value* value = Internal.Find(key);
    if (!value || value->IsNull()) {
        Log::Warning(Tagged("GetInternal: Key NOT found: " + std::string(key)));
        return nullptr;
    }
    return value;
}

void ObjectBase::SetInternal(std::string key, Value value) {
    RequireFetched("internal properties");
    // A null is dropped, so it neither stores nor removes anything. Setting an internal property
    // does not mark the object dirty either, and SaveParameters does not send this map.
    if (value.IsNull()) return;
    Internal.Set(std::move(key), std::move(value));
}

std::string ObjectBase::GetCacheKey(const std::string& className, const std::string& id) {
    return "cZU|" + className + "|" + id;
}

// ---- reference resolution ---------------------------------------------------

bool ObjectBase::IsObjectBaseDictionary(const Value& value) {
    const ValueMap* map = value.TryMap();
    // Only the presence of id and className is tested here; a null in either passes and makes
    // CreateAndDetermineTypeOfObject throw later.
    if (!map || !map->Contains("id") || !map->Contains("className")) return false;
    const Value* type = map->Find("type");
    const std::string* text = type ? type->TryText() : nullptr;
    return text && (*text == "Reference" || *text == "Blob");
}

ObjectPtr ObjectBase::CreateInstance(const std::string& id, const std::string& className) {
    const ClassMap::Factory* factory = ClassMap::Find(className);
    if (!factory) Fail("Could not find class '" + className + "' in ClassMap");
    ObjectPtr object = (*factory)();
    if (!object) Fail("Could not instantiate '" + className + "' in ClassMap");
    // Clears whatever the constructor put into the base members, so that each new object starts as
    // an empty placeholder at version 0 with nothing but its id.
    object->Reset();
    object->Id = id;
    object->_hasBeenFetched = false;
    return object;
}

ObjectPtr ObjectBase::GetReferenceFromCache(const std::string& id, const std::string& className) {
    const std::string key = GetCacheKey(className, id);
    if (ObjectPtr cached = Cache::GetObject(key)) return cached;
    ObjectPtr object = CreateInstance(id, className);
    // Cached while still unfetched, so a later mention of the same id gets this placeholder, and
    // the blob that arrives for it fills the object its holders already point to.
    Cache::AddObject(object, key);
    return object;
}

ObjectPtr ObjectBase::CreateAndDetermineTypeOfObject(Value entry) {
    if (!IsObjectBaseDictionary(entry)) return nullptr;
    const ValueMap& map = entry.AsMap();
    // A blob carries the full content and updates the object; a reference only names it and leaves
    // a cached object's content alone.
    if (map.Find("type")->AsText() == "Blob") return UpdateOrCreateObject(std::move(entry));
    const auto id = TextMember(map, "id");
    const auto className = TextMember(map, "className");
    if (!id || !className) Fail("A reference needs an id and a class name");
    return GetReferenceFromCache(*id, *className);
}

Value ObjectBase::UpdateOrCreateReferences(Value entry) {
    ResolveInPlace(entry);
    return entry;
}

ObjectPtr ObjectBase::UpdateOrCreateObject(Value data) {
    ValueMap* map = data.TryMap();
    if (!map) {
        Log::Error(Tagged("UpdateOrCreateObject ERROR: Data is not a dictionary"));
        return nullptr;
    }
    const auto id = TextMember(*map, "id");
    const auto className = TextMember(*map, "className");
    if (!id || !className)
        Fail("UpdateOrCreateObject ERROR: an object needs an id and a className");
    // The cached object is updated in place, so everyone who holds it sees the new content.
    ObjectPtr object = GetReferenceFromCache(*id, *className);
    // A missing version counts as 0. With version 3 held, an answer of 2 or without a version
    // throws before anything is changed, while 3 or 4 is taken.
    const int32_t version = IntegerMember<int32_t>(*map, "version").value_or(0);
    if (version < object->Version) {
        Fail("UpdateOrCreateObject ERROR: version " + std::to_string(version) + " of " +
             GetCacheKey(*className, *id) + " is older than the version held (" +
             std::to_string(object->Version) + ")");
    }
    object->ParseAPIResponse(std::move(*map));
    return object;
}

void ObjectBase::ParseAPIResponse(ValueMap data) {
    Id = TextMember(data, "id");
    // Without "data", or with a null, the object keeps its present data and Load is not called.
    // Internal below is different: it is replaced in any case, by an empty map if need be.
    if (Value* content = data.Find("data"); content && !content->IsNull()) {
        if (!content->IsMap())
            Fail("ParseAPIResponse: data is a " + std::string(content->KindName()));
        // Resolved apart: a blob inside may be this very object, filled meanwhile.
        ValueMap resolved = std::move(content->AsMap());
        for (auto& [key, member] : resolved) ResolveInPlace(member);
        // Assigned only once everything has been resolved, so an entry that throws leaves the
        // earlier data in place.
        ObjectData = std::move(resolved);
        Load(ObjectData);
    }
    Value* internal = data.Find("internal");
    Internal = internal && internal->IsMap() ? std::move(internal->AsMap()) : ValueMap();
    // An absent "acl" keeps the present list, but a null one reaches ParseAcl and throws.
    if (const Value* acl = data.Find("acl")) ParseAcl(*acl);
    Version = IntegerMember<int32_t>(data, "version").value_or(0);
    CreatedAt = IntegerMember<int64_t>(data, "created_at").value_or(0);
    // Falls back to the creation time, which therefore has to be read first.
    UpdatedAt = IntegerMember<int64_t>(data, "updated_at").value_or(CreatedAt);
    _hasBeenFetched = true;
    _dirty = false;
}

void ObjectBase::ParseAcl(const Value& acl) {
    const ValueMap* apps = acl.TryMap();
    if (!apps) {
        const std::string message = Tagged("Error retreiving ACL server data is null");
        Log::Error(message);
        throw ObjectBaseError(message);
    }
    // The list is built apart and starts as unchanged, so one taken from the server is not sent
    // back by the next Save.
    Acl parsed;
    for (const auto& [appId, members] : *apps) {
        const ValueMap* memberMap = members.TryMap();
        if (!memberMap) {
            Log::Error(Tagged(std::string("Error retreiving ACL data format incorrect ") +
                              members.KindName()));
            // A malformed application or member is skipped and the others still count: {"0": {"0":
            // 1}, "7": "x"} keeps just the entry for "0".
            continue;
        }
        for (const auto& [member, policy] : *memberMap) {
            if (!policy.IsInt()) {
                Log::Error(Tagged(std::string("Error retreiving ACL, AclPolicy incorrect ") +
                                  policy.KindName()));
                continue;
            }
            parsed.Acls[appId][member] = static_cast<int32_t>(policy.AsInt());
        }
    }
    // When no entry was usable the default list takes over. With a user logged in it is marked
    // changed, so the next Save sends it.
    AccessControlList = parsed.Acls.empty() ? Acl::Default() : std::move(parsed);
}

// ---- fetching -----------------------------------------------------------------

void ObjectBase::FetchIfNeeded(GetFromKeyCallback callback) {
    if (!IsValid() || _hasBeenFetched) {
        // Here the callback runs before FetchIfNeeded returns; otherwise it waits for the
        // transaction layer's answer.
        if (callback) callback(shared_from_this(), Error());
        return;
    }
    Refresh(std::move(callback));
}

void ObjectBase::Refresh(GetFromKeyCallback callback) {
    // The answer would replace ObjectData and clear the dirty mark, losing changes that were not
    // saved.
    if (_dirty) Fail("Cannot refresh " + Id.value_or("") + ". The object is dirty.");
    // Skips the cache lookup, which could hand back the very object to be refreshed. The answer
    // still lands in the cached object of this class and id.
    GetObjectById(Id.value_or(""), ClassName, false, std::move(callback));
}

void ObjectBase::GetFromId(const std::string& id, const std::string& className,
                           GetFromKeyCallback callback) {
    GetObjectById(id, className, true, std::move(callback));
}

void ObjectBase::GetFromId(const std::string& id, const std::string& className, bool useCache,
                           GetFromKeyCallback callback) {
    GetObjectById(id, className, useCache, std::move(callback));
}

void ObjectBase::GetObjectById(const std::string& id, const std::string& className, bool useCache,
                               GetFromKeyCallback callback) {
    if (useCache) {
        ObjectPtr cached = Cache::GetObject(GetCacheKey(className, id));
        // A valid placeholder that was never fetched is not good enough: the request goes out, and
        // its answer fills that same placeholder.
        if (cached && (!cached->IsValid() || cached->_hasBeenFetched)) {
            if (callback) callback(cached, Error());
            return;
        }
    }
    ValueMap params;
    params.Set("id", id);
    params.Set("className", className);
    params.Set("references", 1);
    TransactionManager::Instance().Request(
        TransServiceType::ObjectGet, std::move(params),
        [callback = std::move(callback)](TransactionResponse response) {
            ObjectPtr object;
            if (response.Data) object = UpdateOrCreateObject(Value(std::move(*response.Data)));
            if (callback) callback(object, response.Error);
        });
}

void ObjectBase::GetFromKey(const std::string& key, Value value, const ValueMap& extraParams,
                            GetFromKeyCallback callback) {
    ValueMap params;
    params.Set("className", ClassName);
    params.Set("attribute", key);
    params.Set("value", std::move(value));
    params.Set("references", 1);
    for (const auto& [name, extra] : extraParams) {
        // Extra parameters only fill gaps. An extra "auth" is added, but an extra "className"
        // cannot replace the one set above; "value" can be replaced only when it is null.
        const Value* present = params.Find(name);
        if (!present || present->IsNull()) params.Set(name, extra);
    }
    TransactionManager::Instance().Request(
        TransServiceType::ObjectQuery, std::move(params),
        [callback = std::move(callback)](TransactionResponse response) {
            if (!response.Data || response.Error.IsError()) return;
            ObjectPtr object;
            // Only the first entry of the answer is used. An empty answer means nothing was found,
            // and the callback gets nullptr.
            if (!response.Data->empty())
                object = UpdateOrCreateObject(response.Data->front().second);
            if (callback) callback(object, response.Error);
        });
}

void ObjectBase::FetchAll(std::vector<ObjectPtr> objects, FetchAllCallback callback) {
    if (objects.empty()) {
        if (callback) callback(objects, Error());
        return;
    }
    ValueList wanted;
    wanted.reserve(objects.size());
    // The list must not contain null pointers.
    for (const ObjectPtr& object : objects) wanted.push_back(Value(IdentityParams(*object)));
    ValueMap params;
    params.Set("objects", Value(std::move(wanted)));
    TransactionManager::Instance().Request(
        TransServiceType::ObjectMultiGet, std::move(params),
        [objects = std::move(objects),
         callback = std::move(callback)](TransactionResponse response) {
            const Value* found = response.Data ? response.Data->Find("objects") : nullptr;
            if (found && found->IsList()) {
                // The results are not collected, because each answer fills the cached object of
                // its class and id. The callback gets the caller's own list back, so an entry
                // shows the new content when it is that cached object.
                for (const Value& element : found->AsList()) UpdateOrCreateObject(element);
            }
            if (callback) callback(objects, response.Error);
        });
}

// ---- saving -------------------------------------------------------------------

void ObjectBase::Save(SaveCallback callback) {
    // The access list counts by itself: a new object made while a user is logged in has a changed
    // default list and is sent even with no data.
    if (!_dirty && !AccessControlList.Dirty) {
        if (callback) callback(true, Error());
        return;
    }
    // The request holds the object through this pointer until it is answered. The object must be
    // owned by a shared pointer.
    ObjectPtr self = shared_from_this();
    SaveToServer(self,
                 [self, callback = std::move(callback)](
                     bool succeeded, const std::optional<std::string>& id, const Error& error) {
                     if (succeeded) {
                         self->_dirty = false;
                         self->AccessControlList.ClearDirty();
                         // A new object learns its id from the answer. SendSave has by then
                         // already cached it under that id.
                         if (id) self->Id = *id;
                     }
                     if (callback) callback(succeeded, error);
                 });
}

void ObjectBase::SaveToServer(const ObjectPtr& obj, ServerSaveCallback callback) {
    // A lock that is already set means SaveFromStack is working through the references or a save
    // is in flight, so they are not collected again.
    const bool wasLocked = obj->_lockedForSave;
    if (!wasLocked) {
        obj->FindReferences();
        // The stack stays empty when only the access list changed, as Collect passes over objects
        // that are not dirty. The object is then sent alone.
        if (!obj->_savedObjectStack.empty()) {
            SaveFromStack(obj, std::move(callback));
            return;
        }
        obj->_lockedForSave = true;
    }
    SendSave(obj, std::move(callback), !wasLocked);
}

void ObjectBase::FindReferences() {
    Collect(shared_from_this());
}

void ObjectBase::Collect(const ObjectPtr& object) {
    // The search stops at an unchanged object, so changed ones reachable only through it are not
    // collected.
    if (!object->_dirty) return;
    if (std::find(_savedObjectStack.begin(), _savedObjectStack.end(), object) !=
        _savedObjectStack.end())
        return;
    // Pushed before its data is searched, so a cycle or a self-reference ends at the check above.
    // If A holds B and C, and B holds D, all changed, the stack is A, B, D, C and they are sent as
    // C, D, B, A.
    _savedObjectStack.push_back(object);
    for (const auto& [key, value] : object->ObjectData) CollectDirty(value);
}

void ObjectBase::CollectDirty(const Value& value) {
    if (ObjectPtr object = value.TryObjectPtr()) {
        Collect(object);
    } else if (const ValueList* list = value.TryList()) {
        for (const Value& element : *list) CollectDirty(element);
    } else if (const ValueMap* map = value.TryMap()) {
        for (const auto& [key, member] : *map) CollectDirty(member);
    }
}

// Saves the top of `obj`'s stack, and when that is done the next one; the object the
// save began with (the bottom) is sent last, with the caller's callback.
void ObjectBase::SaveFromStack(const ObjectPtr& obj, ServerSaveCallback callback) {
    if (obj->_savedObjectStack.empty()) {  // another save of `obj` took the rest
        const bool wasLocked = obj->_lockedForSave;
        obj->_lockedForSave = true;
        SendSave(obj, std::move(callback), !wasLocked);
        return;
    }
    ObjectPtr next = obj->_savedObjectStack.back();
    obj->_savedObjectStack.pop_back();
    // Makes the Save below go straight to SendSave. If A and B refer to each other, B would
    // otherwise collect A again and start a second round from there.
    next->_lockedForSave = true;
    if (obj->_savedObjectStack.empty()) {
        // The starting object bypasses Save, because `callback` already comes from its own Save
        // and clears its marks there.
        SendSave(next, std::move(callback), true);
        return;
    }
    // The next object is taken only when this one has been answered. The outcome is not looked at,
    // so a failed save does not stop the rest.
    next->Save([obj, next, callback = std::move(callback)](bool, const Error&) mutable {
        next->_lockedForSave = false;  // also when its Save had nothing to send
        SaveFromStack(obj, std::move(callback));
    });
}

// `unlockOnFailure`: this save took the lock, so a request that cannot be built
// gives it back (a save already in flight keeps its own).
void ObjectBase::SendSave(const ObjectPtr& obj, ServerSaveCallback callback, bool unlockOnFailure) {
    ValueMap params;
    try {
        // Throws when the data holds a changed object the user may not read. Nothing has been sent
        // at that point, so no answer would come to lift the lock.
        params = obj->PreSave();
    } catch (...) {
        if (unlockOnFailure) obj->_lockedForSave = false;
        throw;
    }
    TransactionManager::Instance().Request(
        TransServiceType::ObjectSet, std::move(params),
        [obj, callback = std::move(callback)](TransactionResponse response) {
            // Lifted for failed answers as well, so that a later save collects its references
            // again.
            obj->_lockedForSave = false;
            if (!response.Data) {
                if (callback) callback(false, std::nullopt, response.Error);
                return;
            }
            std::optional<std::string> id;
            if (const Value* value = response.Data->Find("id"))
                id = ConvertValue<std::string>(*value);
            // Uses the id from the answer because a new object's own Id is not set until the
            // callback below runs.
            if (!response.Error.IsError() && id)
                Cache::AddObject(obj, GetCacheKey(obj->ClassName, *id));
            obj->_hasBeenFetched = true;
            if (callback) callback(!response.Error.IsError(), id, response.Error);
        });
}

ValueMap ObjectBase::PreSave() {
    ValidateForSave();
    // Built before Version goes up, as SaveParameters already adds one. Version 4 is sent as 5 and
    // then becomes 5; in the other order 6 would be sent.
    ValueMap params = SaveParameters();
    ++Version;
    return params;
}

ValueMap ObjectBase::SaveParameters() const {
    ValueMap params;
    params.Set("className", ClassName);
    // An object without an id is new to the server, so neither id nor version is sent.
    if (Id) {
        params.Set("id", *Id);
        params.Set("version", Version + 1);
    }
    // The data goes out whole, not as a list of changes. When only the access list changed, it is
    // left out.
    if (_dirty) params.Set("data", Value(ObjectData));
    if (AccessControlList.Dirty) params.Set("acls", Value(AccessControlList.ToValue()));
    return params;
}

void ObjectBase::ValidateForSave() {
    // A new number for each validation makes the marks of earlier ones stale, so no object has to
    // be unmarked afterwards.
    ++_recursiveSaveFlag;
    const auto userId = Session::CurrentUserId();
    for (const auto& [key, value] : ObjectData) CheckReadAccess(value, userId);
    if (IsReference() || AccessControlList.HasAccess(userId, Acl::AclPolicy::Write)) return;
    Log::Error(std::string(LOG_TAG) + " Error current user (" + userId.value_or("null") + ") " +
               "doesn't have access to save this object " + ClassName);
}

void ObjectBase::CheckReadAccess(const Value& value, const std::optional<std::string>& userId) {
    if (ObjectPtr object = value.TryObjectPtr()) {
        // An object named several times in the data is checked once per validation. Its own data
        // is not entered.
        if (object->_recursiveCrawlFlag == _recursiveSaveFlag) return;
        object->_recursiveCrawlFlag = _recursiveSaveFlag;
        // Only a changed object that is not a mere reference has to grant Read; the others pass
        // without a look at their list.
        if (object->IsReference() || !object->_dirty ||
            object->AccessControlList.HasAccess(userId, Acl::AclPolicy::Read))
            return;
        throw ObjectBaseError(
            std::string("The current user doesn't have access to this object for policy: ") +
            Acl::PolicyName(Acl::AclPolicy::Read));
    }
    if (const ValueList* list = value.TryList()) {
        for (const Value& element : *list) CheckReadAccess(element, userId);
    } else if (const ValueMap* map = value.TryMap()) {
        for (const auto& [key, member] : *map) CheckReadAccess(member, userId);
    }
}

// ---- holds on other objects -------------------------------------------------

void ObjectBase::ForEachHeldObject(const std::function<void(const ObjectPtr&)>& visit) const {
    // Iterative: a data map may nest deeply.
    std::vector<const Value*> pending;
    // The stack below keeps pointers into these maps, so `visit` must not change them.
    for (const auto* map : {&ObjectData, &Internal})
        for (const auto& [key, value] : *map) pending.push_back(&value);
    while (!pending.empty()) {
        const Value* value = pending.back();
        pending.pop_back();
        if (value->IsObject()) {
            // Called once per hold, also for an object named twice: the cache compares these calls
            // with the number of owners. A hold that is not visited would make the object look
            // held from outside and keep it alive.
            visit(value->AsObject());
        } else if (const ValueList* list = value->TryList()) {
            for (const Value& element : *list) pending.push_back(&element);
        } else if (const ValueMap* map = value->TryMap()) {
            for (const auto& [key, member] : *map) pending.push_back(&member);
        }
    }
    // Objects waiting to be saved are held by shared pointers too, so they count like those in the
    // data.
    for (const ObjectPtr& object : _savedObjectStack) visit(object);
}

// Must clear every place that ForEachHeldObject visits; a hold left over could keep a cycle alive
// after the cache is emptied. The cache keeps its own pointer to the object during this call, so a
// self-reference does not destroy it halfway.
void ObjectBase::ReleaseHeldObjects() {
    ObjectData.clear();
    Internal.clear();
    _savedObjectStack.clear();
}

namespace {
// The class map goes after the cache, whose objects were made through it.
const ProcessState::Registration registration{"ObjectBase", ProcessState::RANK_PROFILE,
                                              &ObjectBase::ResetClassState};
}  // namespace

}  // namespace Kestrix
