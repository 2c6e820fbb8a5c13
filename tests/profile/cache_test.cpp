#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "profile/Cache.h"
#include "profile/ObjectBase.h"
#include "profile/StaticObject.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

using Testing::BackendWorldTest;
using Testing::WireObject;

constexpr const char* CLASS = StaticObject::CLASS_NAME;

Value Reference(const std::string& id) {
    return Value(ValueMap{{"id", id}, {"className", CLASS}, {"type", "Reference"}});
}

Value Blob(const std::string& id, ValueMap data) {
    ValueMap blob = WireObject(CLASS, id, std::move(data));
    blob.Set("type", "Blob");
    return Value(std::move(blob));
}

// Loads an object from its wire form, as a fetch does.
ObjectPtr Load(const std::string& id, ValueMap data) {
    return ObjectBase::UpdateOrCreateObject(Value(WireObject(CLASS, id, std::move(data))));
}

ObjectPtr Held(const ObjectPtr& object, const std::string& key) {
    return object->Get<ObjectPtr>(key).value_or(nullptr);
}

class IdentityCache : public BackendWorldTest {
  protected:
    // Loads objects that refer to themselves and to each other, and keeps nothing but
    // weak pointers to them.
    std::vector<std::weak_ptr<ObjectBase>> LoadCycles() {
        std::vector<std::weak_ptr<ObjectBase>> loaded;
        // Itself, also deep inside lists and maps.
        loaded.push_back(Load(
            "self", {{"me", Reference("self")},
                     {"deep", Value(ValueList{
                                  Value(ValueMap{{"x", Value(ValueList{Reference("self")})}})})}}));
        // Two objects, one of them arriving as a blob inside the other.
        ObjectPtr a = Load("a", {{"other", Blob("b", {{"other", Reference("a")}})}});
        loaded.push_back(a);
        loaded.push_back(Held(a, "other"));
        // A new object (not cached: no id yet) and a cached one, holding each other.
        ObjectPtr cached = Load("c", {});
        auto fresh = std::make_shared<StaticObject>();
        fresh->ObjectData.Set("c", Value(cached));
        cached->ObjectData.Set("fresh", Value(fresh));
        loaded.push_back(cached);
        loaded.push_back(fresh);
        return loaded;
    }
    static size_t Alive(const std::vector<std::weak_ptr<ObjectBase>>& objects) {
        size_t n = 0;
        for (const auto& object : objects) n += !object.expired();
        return n;
    }
};

TEST_F(IdentityCache, ClearFreesObjectsInReferenceCycles) {
    const auto loaded = LoadCycles();
    ASSERT_EQ(loaded.size(), 5u);
    ASSERT_EQ(Alive(loaded), 5u);
    Cache::Clear();
    EXPECT_EQ(Alive(loaded), 0u);
    EXPECT_EQ(Cache::Count(), 0u);
}

TEST_F(IdentityCache, ObjectsHeldElsewhereSurviveClearWithTheirReferences) {
    ObjectPtr p = Load("p", {{"other", Blob("q", {{"other", Reference("p")}})}});
    std::weak_ptr<ObjectBase> q = Held(p, "other");
    ObjectPtr outside = Load("outside", {{"q", Reference("q")}});
    const auto alsoLoaded = LoadCycles();
    ValueMap copied = outside->ObjectData;  // a copy of data holds its objects too
    outside.reset();
    p.reset();

    Cache::Clear();
    EXPECT_EQ(Alive(alsoLoaded), 0u);  // the cycles nothing else holds are gone
    ASSERT_FALSE(q.expired());         // held through the copied data
    ObjectPtr kept = q.lock();
    EXPECT_EQ(copied.Find("q")->AsObject(), kept);
    ObjectPtr keptP = Held(kept, "other");
    ASSERT_NE(keptP, nullptr);
    EXPECT_EQ(Held(keptP, "other"), kept);  // data and references intact

    // Back in a cache whose next Clear finds them held by nothing else.
    Cache::AddObject(kept, "kept");
    kept.reset();
    keptP.reset();
    copied.clear();
    Cache::Clear();
    EXPECT_TRUE(q.expired());
}

TEST_F(IdentityCache, InitFreesWhatTheCacheAloneHeld) {
    const auto loaded = LoadCycles();
    Cache::Init();
    EXPECT_EQ(Alive(loaded), 0u);
}

}  // namespace
}  // namespace Kestrix
