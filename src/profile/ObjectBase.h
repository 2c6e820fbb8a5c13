#pragma once
// ObjectBase: the base of every persistent object kept on the backend (the profile,
// the application user, social games, the configuration and the static data).
//
// An object has a server id (none until its first save), a server class name, a data
// map (its own content: subclasses write their fields into it in Save and read them
// back in Load), an internal map kept by the server, an access list and a version.
// It is in one of three states:
//   new        — no id;
//   reference  — an id, content not received yet (IsReference);
//   fetched    — id and content.
// Reading the data of a reference is a misuse and throws ObjectBaseError.
//
// Identity: objects are shared-owned (always made with std::make_shared, as the
// class map and the cache do) and the identity cache (Cache) makes one server
// object one client object — resolving the same reference twice yields the same
// object, and fetching fills the object already known.
//
// Saving sends only what changed ("data" when dirty, "acls" when the access list
// changed) and saves dirty objects met in the data first, so a reference never
// points at an object the server has not seen.
//
// Failures: malformed wire data and misuse throw ObjectBaseError to the caller.
// Transport and server failures belong to the transaction layer, which retries and
// then raises an Api notification instead of calling back: the callbacks here hear
// of answers only. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/TransactionResponse.h"
#include "base/Value.h"
#include "profile/Acl.h"

namespace Kestrix {

class ObjectBaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ObjectBase : public std::enable_shared_from_this<ObjectBase> {
  public:
    static constexpr const char* LOG_TAG = "[ObjectBase]";
    static constexpr const char* DEFAULT_CLASS_NAME = "_Object";

    using GetFromKeyCallback = std::function<void(ObjectPtr object, const Error& error)>;
    using FetchAllCallback =
        std::function<void(const std::vector<ObjectPtr>& objects, const Error& error)>;
    using SaveCallback = std::function<void(bool succeeded, const Error& error)>;
    using ServerSaveCallback = std::function<void(
        bool succeeded, const std::optional<std::string>& id, const Error& error)>;

    explicit ObjectBase(std::string className = DEFAULT_CLASS_NAME);
    virtual ~ObjectBase() = default;
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    std::optional<std::string> Id;  // none until the first save of a new object
    std::string ClassName;
    Acl AccessControlList;
    ValueMap ObjectData;  // "data" on the wire
    ValueMap Internal;    // "internal" on the wire
    int32_t Version = 0;  // raised by one for every save request
    int64_t UpdatedAt = 0;
    int64_t CreatedAt = 0;
    std::string Type;
    std::string AppId;

    // Fills the subclass's fields from `data` (the object's ObjectData). Empty here.
    virtual void Load(const ValueMap& data);
    // Writes the subclass's fields into ObjectData, then saves. Here: saves what
    // changed (see the header comment); `callback` (may be empty) hears
    // (succeeded, error). An object with nothing to send calls back (true) at once.
    virtual void Save(SaveCallback callback);

    // Fills the class map with the persistent classes of the game.
    static void RegisterClasses();

    void Init() { Reset(); }
    // No id, a new default access list, empty maps, version 0, not dirty, timestamps
    // 0, nothing waiting to be saved, not fetched, not locked.
    void Reset();

    const std::optional<std::string>& GetId() const { return Id; }
    const std::string& GetServerClassName() const { return ClassName; }
    bool IsValid() const { return Id.has_value(); }
    bool IsReference() const { return Id.has_value() && !_hasBeenFetched; }
    bool IsDirty() const { return _dirty; }
    bool HasBeenFetched() const { return _hasBeenFetched; }
    bool IsLockedForSave() const { return _lockedForSave; }
    void MarkDirty() { _dirty = true; }
    void BumpVersion() { ++Version; }
    const ValueMap& ToDictionary() const { return ObjectData; }
    // The reference form: {"id", "className", "type": "Reference"}.
    ValueMap ToJSON() const;
    // The parameters the next save request carries — "className"; "id" and the raised
    // version when the object has an id; "data" when dirty; "acls" when the access
    // list changed — for an object written inline into another's data. Unlike a save,
    // it changes nothing of the object (its version is raised only when it is sent).
    ValueMap SaveParameters() const;

    // The data value of `key` as T (see ConvertValue; also Value, ValueMap,
    // ValueList, ObjectPtr and std::shared_ptr of a subclass), or none. Throws on a
    // reference not yet fetched.
    template <class T>
    std::optional<T> Get(std::string_view key) const;
    // The internal value of `key`; nullptr, after a log line, when it is missing or
    // null. Throws on a reference not yet fetched.
    const Value* GetInternal(std::string_view key) const;
    // Stores `value` (a null value is not stored). Throws on a reference.
    void SetInternal(std::string key, Value value);

    // Calls back at once with this object when it is new or fetched; else Refresh.
    void FetchIfNeeded(GetFromKeyCallback callback);
    // Fetches this object again, bypassing the cache. Throws when it is dirty.
    void Refresh(GetFromKeyCallback callback);

    static void GetFromId(const std::string& id, const std::string& className,
                          GetFromKeyCallback callback);
    static void GetFromId(const std::string& id, const std::string& className, bool useCache,
                          GetFromKeyCallback callback);
    // From the cache when allowed and the cached object is new or fetched; else
    // "object.get". The callback gets (object, the answer's error).
    static void GetObjectById(const std::string& id, const std::string& className, bool useCache,
                              GetFromKeyCallback callback);
    // "object.query" for objects of this object's class whose `key` equals `value`,
    // plus `extraParams` not already given. The callback gets the first object of the
    // answer (none when it has none); an answer without data or with an error calls
    // nothing.
    void GetFromKey(const std::string& key, Value value, const ValueMap& extraParams,
                    GetFromKeyCallback callback);
    // "object.multi_get" of `objects`, which are filled in place through the cache;
    // the callback gets the same list. An empty list calls back at once.
    static void FetchAll(std::vector<ObjectPtr> objects, FetchAllCallback callback);

    // The wire form of an object turned into the cached client object: nullptr
    // (after a log line) for anything but a map; throws for an unknown class, a
    // missing id, malformed members, or a version older than the one held.
    static ObjectPtr UpdateOrCreateObject(Value data);
    // A blob becomes its full object, a reference the cached (or a new unfetched)
    // object; nullptr for anything else.
    static ObjectPtr CreateAndDetermineTypeOfObject(Value entry);
    // The object for (className, id): the cached one, or a new unfetched one that is
    // added to the cache.
    static ObjectPtr GetReferenceFromCache(const std::string& id, const std::string& className);
    static ObjectPtr CreateInstance(const std::string& id, const std::string& className);
    // `entry` with every reference and blob inside it (in lists and maps, at any
    // depth) replaced by its object; keys and order stay.
    static Value UpdateOrCreateReferences(Value entry);
    // A map with "id", "className" and "type", "type" being "Reference" or "Blob".
    static bool IsObjectBaseDictionary(const Value& value);
    static bool IsArray(const Value& value) { return value.IsList(); }
    static bool IsObject(const Value& value) { return value.IsMap(); }
    static std::string GetCacheKey(const std::string& className, const std::string& id);

    // Fills this object from its wire form (see UpdateOrCreateObject).
    void ParseAPIResponse(ValueMap data);

    // Saves `obj` and, before it, the dirty objects its data holds.
    static void SaveToServer(const ObjectPtr& obj, ServerSaveCallback callback);

    // Visits every object this one holds: in its data and internal maps (at any
    // depth) and on its save stack, once per hold. A subclass that keeps objects in
    // fields of its own visits them too, so that the identity cache can tell which
    // objects only hold each other (see Cache::Clear).
    virtual void ForEachHeldObject(const std::function<void(const ObjectPtr&)>& visit) const;
    // Empties the data and internal maps and the save stack (a subclass also lets go
    // of the objects in its own fields). The identity cache does this to objects that
    // nothing outside the cache can reach any more, so that cycles among them end.
    virtual void ReleaseHeldObjects();

    // Empties the class-level state (class map, save rounds) for a fresh test world.
    static void ResetClassState();

  private:
    void FindReferences();
    void CollectDirty(const Value& value);
    void Collect(const ObjectPtr& object);
    static void SaveFromStack(const ObjectPtr& obj, ServerSaveCallback callback);
    static void SendSave(const ObjectPtr& obj, ServerSaveCallback callback, bool unlockOnFailure);
    ValueMap PreSave();
    void ValidateForSave();
    void CheckReadAccess(const Value& value, const std::optional<std::string>& userId);
    void ParseAcl(const Value& acl);
    void RequireFetched(const char* what) const;

    bool _dirty = false;
    std::vector<ObjectPtr> _savedObjectStack;  // top = back
    bool _hasBeenFetched = false;
    bool _lockedForSave = false;
    int32_t _recursiveCrawlFlag = -1;

    static inline int32_t _recursiveSaveFlag = 0;
};

// ---- template definitions ----

template <class T>
std::optional<T> ObjectBase::Get(std::string_view key) const {
    RequireFetched("properties");
    const Value* value = ObjectData.Find(key);
    if (!value || value->IsNull()) return std::nullopt;
    if constexpr (std::is_same_v<T, Value>) {
        return *value;
    } else if constexpr (std::is_same_v<T, ValueMap>) {
        if (const ValueMap* map = value->TryMap()) return *map;
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, ValueList>) {
        if (const ValueList* list = value->TryList()) return *list;
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, ObjectPtr>) {
        if (ObjectPtr object = value->TryObjectPtr()) return object;
        return std::nullopt;
    } else if constexpr (requires { typename T::element_type; }) {
        auto object = std::dynamic_pointer_cast<typename T::element_type>(value->TryObjectPtr());
        if (object) return object;
        return std::nullopt;
    } else {
        return ConvertValue<T>(*value);
    }
}

}  // namespace Kestrix
