/*
 * Stores the content as two objects: a static object holding the data, and a config object that
 * refers to it. SeedContent creates the pair if the database has no config setting yet, while
 * ImportContent replaces the data of the existing static object or creates the pair if it finds
 * none. Both work inside one transaction, and neither runs the content checks.
 */
#include "server/content/ContentStore.h"

#include "server/service/Objects.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

StoredObject PublicObject(const char* className, const Json& data, const Json& internal,
                          const std::string& appId, int64_t now) {
    StoredObject object;
    object.className = className;
    object.data = data.dump();
    object.internal = internal.dump();
    object.acl = Acl::PublicRead(appId, std::nullopt).dump();
    object.version = 1;
    object.createdAt = object.updatedAt = now;
    return object;
}

void Create(Connection& db, const Json& content, const std::string& appId, int64_t now) {
    // Inserted first, because the config object below needs its id for the reference.
    int64_t staticId = db.InsertObject(
        PublicObject(ClassNames::STATIC_OBJECT, content, Json::object(), appId, now));
    Json internal{{"api_available", "true"},
                  {"api_min_version", API_VERSION},
                  {"static_data", Reference(staticId, ClassNames::STATIC_OBJECT)}};
    int64_t configId =
        db.InsertObject(PublicObject(ClassNames::CONFIG, Json::object(), internal, appId, now));
    db.PutSetting(SettingKeys::STATIC_OBJECT, WireId(staticId));
    db.PutSetting(SettingKeys::CONFIG_OBJECT, WireId(configId));
}

}  // namespace

bool IsSeeded(Connection& db) {
    return db.GetSetting(SettingKeys::CONFIG_OBJECT).has_value();
}

bool SeedContent(Connection& db, const Json& content, const std::string& appId, int64_t now) {
    bool created = false;
    db.Transaction([&](Connection& tx) {
        // The claim holds off a server seeding the same database at the same moment: its
        // claim waits for this transaction and then finds the key taken.
        if (IsSeeded(tx) || !tx.AddSetting(SettingKeys::CONFIG_OBJECT, "")) return;
        // Replaces the empty claim value with the config object's real id before the transaction
        // ends.
        Create(tx, content, appId, now);
        created = true;
    });
    return created;
}

void ImportContent(Connection& db, const Json& content, const std::string& appId, int64_t now) {
    db.Transaction([&](Connection& tx) {
        auto id = tx.GetSetting(SettingKeys::STATIC_OBJECT);
        auto staticId = id ? ParseWireId(*id) : std::nullopt;
        auto object = staticId ? tx.GetObject(*staticId) : std::nullopt;
        // True when the setting is absent, its id does not parse or the object is gone; Create
        // then writes both settings anew.
        if (!object) {
            Create(tx, content, appId, now);
            return;
        }
        // Changed in place, so the id stays the same and the config object's reference remains
        // valid.
        object->data = content.dump();
        object->version += 1;
        object->updatedAt = now;
        tx.UpdateObject(*object);
    });
}

}  // namespace Kestrix::Server
