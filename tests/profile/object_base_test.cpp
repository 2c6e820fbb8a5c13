/*
 * Drives objects of class "Game" through their life against recorded HTTP requests: filled from
 * wire maps, resolved from references to one shared object per class and id, fetched, queried and
 * saved. A typical test makes a call, reads the request it left in http.requests, then feeds in an
 * answer through http.AnswerBody and checks the callback and the object. The order of those steps
 * matters, because requests go out one at a time and a waiting one is recorded only after the
 * answer before it. The last test works on an access list alone and so resets the process state
 * itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/Api.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/ClassMap.h"
#include "profile/ObjectBase.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

using Testing::BackendWorldTest;
using Testing::Envelope;
using Testing::WireObject;

// A persistent class of the test's own, registered as "Game".
class TestGame : public ObjectBase {
  public:
    TestGame() : ObjectBase("Game") {}
    void Load(const ValueMap& data) override {
        ++loads;
        ObjectBase::Load(data);
    }
    // Goes up once per fill, so a test can tell whether one wire map led to one Load or to
    // several.
    int loads = 0;
};

// Makes an object as the client does, with no id yet. It is marked dirty by hand so that it counts
// as changed even when the data is empty, which the tests of saving depend on.
std::shared_ptr<TestGame> NewGame(ValueMap data = {}) {
    auto game = std::make_shared<TestGame>();
    game->ObjectData = std::move(data);
    game->MarkDirty();
    return game;
}

// The "type" entry is what makes the resolver treat the map as an object. The same id and
// className without it stay an ordinary map, as the "plain" member in a test below shows.
Value Reference(const std::string& className, const std::string& id) {
    return Value(ValueMap{{"id", id}, {"className", className}, {"type", "Reference"}});
}

class ObjectStore : public BackendWorldTest {
  protected:
    // "Game" has to be registered before any test resolves a reference, since a class name missing
    // from ClassMap makes the lookup throw.
    ObjectStore() {
        UseEndpoint();
        ClassMap::Register<TestGame>("Game");
    }
    // Puts a user in the session without sending a request. The default access list grants this id
    // all policies (15 in the requests below), so tests that check a default list log in before
    // the list is made.
    void LogIn(const std::string& userId) {
        auto user = std::make_shared<ObjectBase>("_ZUAppUser");
        user->Id = userId;
        Session::CurrentUser = user;
    }
    // The parameters of request `i`, read back from its body or query.
    ValueMap Params(size_t i) {
        // at() throws when fewer requests were sent than the test expects, which fails the test
        // instead of reading past the end.
        const HttpRequest& r = http.requests.at(i);
        std::string json = r.body;
        if (json.empty()) {
            // A request without a body carries its parameters in the query. The 6 skips the length
            // of "?data=", and all that follows is taken as the JSON, so data must be the only
            // query parameter.
            const std::string escaped = r.url.substr(r.url.find("?data=") + 6);
            for (size_t k = 0; k < escaped.size(); ++k) {
                if (escaped[k] == '%') {
                    // Decodes one percent escape: for "%7B" the two digits after the sign are read
                    // as hexadecimal, giving 123, the character "{". Adding 2 to k here and 1 in
                    // the loop header steps over all three characters.
                    json += static_cast<char>(std::stoi(escaped.substr(k + 1, 2), nullptr, 16));
                    k += 2;
                } else {
                    json += escaped[k];
                }
            }
        }
        return ParseJson(json)->AsMap();
    }
    // The service name is the last path segment, without the query: ".../object.get?data=%7B"
    // gives "object.get". The search for the last slash covers the whole URL, so slashes inside
    // the query have to be escaped.
    std::string Service(size_t i) {
        const std::string& url = http.requests.at(i).url;
        const size_t start = url.rfind('/') + 1;
        return url.substr(
            start, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - start);
    }
    void AnswerSave(const std::string& id) {
        http.AnswerBody(Envelope(Value(ValueMap{{"id", id}})));
    }
};

// ---- wire form and identity ----------------------------------------------------

TEST_F(ObjectStore, WireFormFillsTheObject) {
    ValueMap wire = WireObject("Game", "g1", {{"round", 2}}, 4);
    wire.Set("internal", Value(ValueMap{{"owner", "u9"}}));
    // Access lists are nested: application id, then user id, then a number whose bits are the
    // granted policies.
    wire.Set("acl", Value(ValueMap{{APP_ID, Value(ValueMap{{"u9", 3}})}}));
    auto object =
        std::dynamic_pointer_cast<TestGame>(ObjectBase::UpdateOrCreateObject(Value(wire)));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Id, "g1");
    EXPECT_EQ(object->Get<int32_t>("round"), 2);
    EXPECT_EQ(object->GetInternal("owner")->AsText(), "u9");
    EXPECT_EQ(object->Version, 4);
    EXPECT_EQ(object->CreatedAt, 100);
    EXPECT_EQ(object->UpdatedAt, 100);  // absent: the creation time
    // Checked before the same map is applied again further down, while one fill is all there has
    // been.
    EXPECT_EQ(object->loads, 1);
    EXPECT_TRUE(object->HasBeenFetched());
    EXPECT_FALSE(object->IsDirty());
    EXPECT_TRUE(object->AccessControlList.HasAccess("u9", 3));
    // Grants that came from the server are no local change, so the next save has no reason to send
    // them back.
    EXPECT_FALSE(object->AccessControlList.Dirty);
    // Applying the same version a second time is accepted; a lower one is refused, as a later test
    // shows. The result is the object already in the cache, compared by pointer.
    EXPECT_EQ(ObjectBase::UpdateOrCreateObject(Value(wire)), object);  // one client object
}

TEST_F(ObjectStore, ReferencesResolveToOneObjectEach) {
    ValueMap data{
        {"games", Value(ValueList{Reference("Game", "7")})},
        {"plain", Value(ValueMap{{"id", "7"}, {"className", "Game"}})},
        {"nested",
         Value(ValueMap{{"deep", Value(ValueList{Value(ValueList{Reference("Game", "7")})})}})}};
    auto owner = ObjectBase::UpdateOrCreateObject(Value(WireObject("Game", "1", data)));
    // A second, separate call for the same class and id. It must find the object that loading the
    // owner has put in the cache, not make another.
    auto again = ObjectBase::UpdateOrCreateReferences(Value(ValueList{Reference("Game", "7")}));

    const Value& games = *owner->ObjectData.Find("games");
    ObjectPtr game = games.AsList().at(0).AsObject();
    // Only class and id are known so far; nothing has filled the object.
    EXPECT_TRUE(game->IsReference());
    EXPECT_EQ(game->ClassName, "Game");
    EXPECT_EQ(again.AsList().at(0).AsObject(), game);
    EXPECT_EQ(
        owner->ObjectData.Find("nested")->AsMap().Find("deep")->AsList()[0].AsList()[0].AsObject(),
        game);
    EXPECT_TRUE(owner->ObjectData.Find("plain")->IsMap());  // no "type": stays a map
    EXPECT_EQ(Cache::GetObject(ObjectBase::GetCacheKey("Game", "7")), game);
}

TEST_F(ObjectStore, BlobBecomesTheFullObject) {
    ValueMap blob = WireObject("Game", "b1", {{"round", 3}});
    // A blob has the shape of a full wire object plus this "type". Unlike a reference it brings
    // its data along, so the object counts as fetched without a request.
    blob.Set("type", "Blob");
    auto resolved = ObjectBase::UpdateOrCreateReferences(Value(ValueMap{{"g", Value(blob)}}));
    ObjectPtr game = resolved.AsMap().Find("g")->AsObject();
    EXPECT_TRUE(game->HasBeenFetched());
    EXPECT_EQ(game->Get<int32_t>("round"), 3);
}

// Found by fuzzing: the blob's fill replaced the data map being resolved.
TEST_F(ObjectStore, BlobOfTheObjectItselfInsideItsOwnData) {
    ValueMap self = WireObject("Game", "g", {{"round", 1}});
    self.Set("type", "Blob");
    // While the outer data {self, n} is being resolved, the blob inside it names the same class
    // and id. Its fill, round 1, therefore reaches the very object that is still loading. The
    // outer data is stored after that, so n is 2 and round is gone.
    auto game = ObjectBase::UpdateOrCreateObject(
        Value(WireObject("Game", "g", {{"self", Value(self)}, {"n", 2}})));
    EXPECT_EQ(game->ObjectData.Find("self")->AsObject(), game);
    EXPECT_EQ(game->Get<int32_t>("n"), 2);
    EXPECT_FALSE(game->Get<int32_t>("round"));  // the outer fill is the one that stays
    game->ObjectData.clear();                   // no cycle left behind
}

TEST_F(ObjectStore, UnknownClassesAndBrokenFactoriesFail) {
    // The exception is caught by hand to compare its message, which EXPECT_THROW can't do. FAIL()
    // covers the case that nothing is thrown.
    try {
        ObjectBase::GetReferenceFromCache("1", "Nope");
        FAIL();
    } catch (const ObjectBaseError& e) {
        EXPECT_STREQ(e.what(), "[ObjectBase] Could not find class 'Nope' in ClassMap");
    }
    // A registered factory that returns null ends in the same error type as an unknown class, so
    // callers don't get a null reference from the cache.
    ClassMap::Register("Broken", [] { return ObjectPtr(); });
    EXPECT_THROW(ObjectBase::GetReferenceFromCache("1", "Broken"), ObjectBaseError);
    // Data of the wrong shape is handled more mildly than an unknown class: the result is null and
    // a log line, with no exception.
    EXPECT_EQ(ObjectBase::UpdateOrCreateObject(Value(ValueList{})), nullptr);
    EXPECT_TRUE(log.Contains("[ObjectBase] UpdateOrCreateObject ERROR: Data is not a dictionary"));
}

TEST_F(ObjectStore, AnOlderVersionIsNotApplied) {
    auto game = ObjectBase::UpdateOrCreateObject(Value(WireObject("Game", "g", {{"round", 5}}, 5)));
    // Version 3 arrives while version 5 is held. The update throws and the held object keeps both
    // its data and its version.
    EXPECT_THROW(
        ObjectBase::UpdateOrCreateObject(Value(WireObject("Game", "g", {{"round", 3}}, 3))),
        ObjectBaseError);
    EXPECT_EQ(game->Get<int32_t>("round"), 5);
    EXPECT_EQ(game->Version, 5);
}

TEST_F(ObjectStore, AccessListWireFormIsCheckedMemberByMember) {
    ValueMap wire = WireObject("Game", "g", {});
    // One good entry among two bad ones. Under "0", the key for everybody, the grant 1 is valid
    // and "x" is not a number; the application's entry is 5 where a map belongs. The bad ones are
    // logged and skipped, and the good one still counts.
    wire.Set("acl", Value(ValueMap{{"0", Value(ValueMap{{"0", 1}, {"bad", "x"}})}, {APP_ID, 5}}));
    auto game = ObjectBase::UpdateOrCreateObject(Value(wire));
    EXPECT_TRUE(game->AccessControlList.HasAccess(std::nullopt, 1));
    EXPECT_TRUE(log.Contains("[ObjectBase] Error retreiving ACL, AclPolicy incorrect text"));
    EXPECT_TRUE(log.Contains("[ObjectBase] Error retreiving ACL data format incorrect int"));

    // A null list as a whole is an error that throws, unlike a single bad entry inside a list.
    wire.Set("acl", Value());
    EXPECT_THROW(ObjectBase::UpdateOrCreateObject(Value(wire)), ObjectBaseError);
    EXPECT_TRUE(log.Contains("[ObjectBase] Error retreiving ACL server data is null"));

    LogIn("u1");
    // An empty map means that no list was stored, so the object gets the default one for the
    // current user; that is why the login comes first. The list is dirty because the server
    // doesn't have it yet.
    wire.Set("acl", Value(ValueMap{}));
    game = ObjectBase::UpdateOrCreateObject(Value(wire));
    EXPECT_TRUE(game->AccessControlList.HasAccess("u1", Acl::ALL_POLICIES));  // the default list
    EXPECT_TRUE(game->AccessControlList.Dirty);
}

TEST_F(ObjectStore, CacheKeyNamesClassAndId) {
    // Other tests look objects up by this literal text, so a change of the format shows there too.
    // With the class in the key, equal ids of different classes don't collide.
    EXPECT_EQ(ObjectBase::GetCacheKey("Game", "12"), "cZU|Game|12");
}

TEST_F(ObjectStore, ReadingAReferenceBeforeFetchingIsAMisuse) {
    auto game = ObjectBase::GetReferenceFromCache("7", "Game");
    try {
        game->Get<int32_t>("round");
        FAIL();
    } catch (const ObjectBaseError& e) {
        EXPECT_STREQ(e.what(),
                     "[ObjectBase] Please call fetchIfNeeded before accessing properties "
                     "(className: Game, objectId: 7)");
    }
    // Internal values are guarded like ordinary ones, for writing as well as reading.
    EXPECT_THROW(game->GetInternal("x"), ObjectBaseError);
    EXPECT_THROW(game->SetInternal("x", 1), ObjectBaseError);

    // An object made by the client is not an unfetched reference, so the guard lets it through.
    // Setting a null value leaves nothing to find: the read gives a null pointer and a log line.
    auto fresh = NewGame();
    fresh->SetInternal("gone", Value());
    EXPECT_EQ(fresh->GetInternal("gone"), nullptr);
    EXPECT_TRUE(log.Contains("[ObjectBase] GetInternal: Key NOT found: gone"));
}

// ---- fetching ------------------------------------------------------------------

TEST_F(ObjectStore, FetchIfNeededFillsTheSameObject) {
    auto game = ObjectBase::GetReferenceFromCache("7", "Game");
    ObjectPtr got;
    game->FetchIfNeeded([&](ObjectPtr o, const Error&) { got = o; });
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(Service(0), "object.get");
    // The parameters are compared as text, so the order of the members is checked along with their
    // values.
    EXPECT_EQ(ToJsonText(Value(Params(0))), R"({"id":"7","className":"Game","references":1})");
    http.AnswerBody(Envelope(Value(WireObject("Game", "7", {{"round", 1}}))));
    EXPECT_EQ(got, game);
    EXPECT_EQ(game->Get<int32_t>("round"), 1);

    // Cleared so that the next check can pass only if the second call runs its callback, which it
    // does before returning.
    got.reset();
    game->FetchIfNeeded([&](ObjectPtr o, const Error&) { got = o; });  // fetched: at once
    EXPECT_EQ(got, game);
    EXPECT_EQ(http.requests.size(), 1u);

    // Refreshing an object with unsaved changes is refused by an exception, so a server answer
    // can't replace them.
    game->MarkDirty();
    EXPECT_THROW(game->Refresh(nullptr), ObjectBaseError);
}

TEST_F(ObjectStore, GetFromIdUsesTheCacheOnlyForFetchedObjects) {
    ObjectBase::UpdateOrCreateObject(Value(WireObject("Game", "f", {})));
    // "r" is in the cache too, but only as a reference, and that isn't enough to answer from.
    ObjectBase::GetReferenceFromCache("r", "Game");
    int answers = 0;
    ObjectBase::GetFromId("f", "Game", [&](ObjectPtr, const Error&) { ++answers; });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(http.requests.empty());
    ObjectBase::GetFromId("r", "Game", [&](ObjectPtr, const Error&) { ++answers; });
    // The false turns the cache off, so even the fetched "f" needs a request. It waits behind the
    // one for "r", which is still unanswered.
    ObjectBase::GetFromId("f", "Game", false, [&](ObjectPtr, const Error&) { ++answers; });
    EXPECT_EQ(http.requests.size(), 1u);  // one at a time: the second waits
}

TEST_F(ObjectStore, FetchAllOfNothingAnswersAtOnce) {
    bool answered = false;
    ObjectBase::FetchAll({}, [&](const std::vector<ObjectPtr>& objects, const Error& e) {
        answered = objects.empty() && !e.IsError();
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(ObjectStore, FetchAllFillsTheListedObjects) {
    auto a = ObjectBase::GetReferenceFromCache("a", "Game");
    auto b = ObjectBase::GetReferenceFromCache("b", "Game");
    std::vector<ObjectPtr> got;
    ObjectBase::FetchAll(
        {a, b}, [&](const std::vector<ObjectPtr>& objects, const Error&) { got = objects; });
    EXPECT_EQ(Service(0), "object.multi_get");
    EXPECT_EQ(
        ToJsonText(Value(Params(0))),
        R"({"objects":[{"id":"a","className":"Game","references":1},{"id":"b","className":"Game","references":1}]})");
    // The answer lists b before a on purpose. The callback still gets the objects in the order
    // asked for, and they are the caller's own objects, filled in place.
    ValueList objects{Value(WireObject("Game", "b", {{"n", 2}})),
                      Value(WireObject("Game", "a", {{"n", 1}}))};
    http.AnswerBody(Envelope(Value(ValueMap{{"objects", Value(objects)}})));
    EXPECT_EQ(got, (std::vector<ObjectPtr>{a, b}));
    EXPECT_EQ(a->Get<int32_t>("n"), 1);
    EXPECT_EQ(b->Get<int32_t>("n"), 2);
}

TEST_F(ObjectStore, QueryByAttributeTakesTheFirstObjectOfTheAnswer) {
    TestGame prototype;
    ObjectPtr found;
    int calls = 0;
    // The extra parameters can add to the query but not replace its fixed members: "auth" is
    // passed on, while "value" and the null "attribute" lose to the arguments.
    prototype.GetFromKey("_Random", "",
                         {{"auth", true}, {"value", "ignored"}, {"attribute", Value()}},
                         [&](ObjectPtr o, const Error&) {
                             found = o;
                             ++calls;
                         });
    EXPECT_EQ(Service(0), "object.query");
    EXPECT_EQ(
        ToJsonText(Value(Params(0))),
        R"({"className":"Game","attribute":"_Random","value":"","references":1,"auth":true})");
    // The member names of the answer don't matter. The object sits under "r", and the number under
    // "s" is passed over.
    http.AnswerBody(Envelope(Value(ValueMap{{"r", Value(WireObject("Game", "q", {}))}, {"s", 1}})));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Id, "q");

    prototype.GetFromKey("k", 1, {}, [&](ObjectPtr, const Error&) { ++calls; });
    http.AnswerBody(R"({"error":0,"data":{}})");
    EXPECT_EQ(calls, 2);  // an empty answer calls back with none
}

// ---- saving --------------------------------------------------------------------

TEST_F(ObjectStore, NothingChangedSendsNothing) {
    auto game = ObjectBase::UpdateOrCreateObject(Value(WireObject("Game", "g", {})));
    bool heard = false;
    game->Save([&](bool ok, const Error&) { heard = ok; });
    EXPECT_TRUE(heard);
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(ObjectStore, SaveRequestSendsOnlyWhatChanged) {
    LogIn("u1");
    auto game = NewGame({{"round", 1}});
    bool saved = false;
    game->Save([&](bool ok, const Error&) { saved = ok; });
    EXPECT_EQ(Service(0), "object.set");
    // A new object sends neither id nor version. The access list goes along because the default
    // one is dirty.
    EXPECT_EQ(ToJsonText(Value(Params(0))),
              std::string(R"({"className":"Game","data":{"round":1},"acls":{")") + APP_ID +
                  R"(":{"u1":15}}})");
    AnswerSave("new-id");
    EXPECT_TRUE(saved);
    EXPECT_EQ(game->Id, "new-id");
    EXPECT_FALSE(game->IsDirty());
    EXPECT_FALSE(game->AccessControlList.Dirty);
    EXPECT_TRUE(game->HasBeenFetched());
    // The object had no id to be cached under before; the answer to the save gives it one and puts
    // it in the cache.
    EXPECT_EQ(Cache::GetObject("cZU|Game|new-id"), game);

    // Only the access list changes here, so the second request has "acls" but no "data", and now
    // names the id and a version.
    game->AccessControlList.AddGlobal(static_cast<int32_t>(Acl::AclPolicy::Read));
    game->Save(nullptr);
    EXPECT_EQ(ToJsonText(Value(Params(1))),
              std::string(R"({"className":"Game","id":"new-id","version":2,"acls":{")") + APP_ID +
                  R"(":{"u1":15},"0":{"0":1}}})");
}

TEST_F(ObjectStore, DirtyObjectsInTheDataAreSavedFirst) {
    LogIn("u1");
    auto inner = NewGame({{"level", "inner"}});
    auto middle = NewGame({{"child", Value(inner)}});
    // The outer object reaches inner by two paths: through middle, and through a map in the same
    // list.
    auto outer = NewGame(
        {{"games", Value(ValueList{Value(middle), Value(ValueMap{{"again", Value(inner)}})})}});
    bool saved = false;
    outer->Save([&](bool ok, const Error&) { saved = ok; });

    // References are written with ids, so the innermost object has to be saved and answered first.
    // Each answer releases the next request: inner, then middle naming "i1", then outer naming
    // "m1" and "i1".
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(Params(0).Find("data")->AsMap().Find("level")->AsText(), "inner");
    AnswerSave("i1");
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(ToJsonText(*Params(1).Find("data")),
              R"({"child":{"id":"i1","className":"Game","type":"Reference"}})");
    AnswerSave("m1");
    ASSERT_EQ(http.requests.size(), 3u);
    EXPECT_EQ(
        ToJsonText(*Params(2).Find("data")),
        R"({"games":[{"id":"m1","className":"Game","type":"Reference"},{"again":{"id":"i1","className":"Game","type":"Reference"}}]})");
    EXPECT_FALSE(saved);
    AnswerSave("o1");
    EXPECT_TRUE(saved);
    EXPECT_EQ(http.requests.size(), 3u);  // one request per object
    EXPECT_FALSE(inner->IsLockedForSave());
    EXPECT_FALSE(outer->IsLockedForSave());
}

TEST_F(ObjectStore, SavingWithoutReadAccessToADirtyObjectFails) {
    LogIn("u1");
    auto owner = NewGame();
    owner->Save(nullptr);  // in flight: the owner is locked for saving
    ASSERT_TRUE(owner->IsLockedForSave());
    auto foreign = NewGame();
    // Replaces the default list, so that the logged-in user has no grant at all on this object.
    foreign->AccessControlList = Acl();
    foreign->AccessControlList.Add(std::string("someone-else"), Acl::ALL_POLICIES);
    owner->ObjectData.Set("other", Value(foreign));
    try {
        owner->Save(nullptr);  // locked: no saving of references first, straight to the check
        FAIL();
    } catch (const ObjectBaseError& e) {
        EXPECT_STREQ(e.what(),
                     "The current user doesn't have access to this object for policy: Read");
    }
    EXPECT_EQ(http.requests.size(), 1u);
    EXPECT_TRUE(owner->IsLockedForSave());  // the first save still holds the lock
    AnswerSave("o1");
    EXPECT_FALSE(owner->IsLockedForSave());
}

TEST_F(ObjectStore, SavingWithoutWriteAccessIsLoggedAndGoesOn) {
    auto game = NewGame({{"n", 1}});  // nobody logged in: an empty access list
    // Missing write access is only logged and the request still goes out, whereas missing read
    // access to a referenced object throws.
    game->Save(nullptr);
    EXPECT_TRUE(log.Contains(
        "[ObjectBase] Error current user (null) doesn't have access to save this object Game"));
    EXPECT_EQ(http.requests.size(), 1u);
}

TEST(AclAccess, EverybodyOrTheUserInThisApplication) {
    // No fixture resets the process here, so the test does it before and after. Api::ApplicationId
    // is shared by the whole process and selects which entry of the list counts.
    ProcessState::ResetAll();
    Api::ApplicationId = "app";
    Acl acl;
    // The number is a set of bits: 3 is 1 and 2 together, so asking for 1 or for 3 succeeds and
    // asking for 4 fails.
    acl.Acls["app"]["u1"] = 3;
    acl.Acls["other"]["u2"] = 15;
    EXPECT_TRUE(acl.HasAccess("u1", 1));
    EXPECT_TRUE(acl.HasAccess("u1", 3));
    EXPECT_FALSE(acl.HasAccess("u1", 4));
    EXPECT_FALSE(acl.HasAccess("u2", 1));  // another application's grant
    EXPECT_FALSE(acl.HasAccess(std::nullopt, 1));
    acl.AddGlobal(1);
    EXPECT_TRUE(acl.HasAccess(std::nullopt, 1));
    EXPECT_TRUE(acl.Dirty);
    Acl untouched;
    // A grant without a user is dropped: the list stays empty and is not marked as changed.
    untouched.Add(std::nullopt, 15);
    EXPECT_FALSE(untouched.Dirty);
    EXPECT_TRUE(untouched.Acls.empty());
    ProcessState::ResetAll();
}

}  // namespace
}  // namespace Kestrix
