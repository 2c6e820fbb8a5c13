// The files the game keeps, over a file system that fails on demand and loses on a power cut
// what was never made durable: the last good file survives every failed write, fsync and
// rename, each failure is reported once, and what a store kept survives a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>

#include "platform/AnalyticsService.h"
#include "platform/AnonymousAuth.h"
#include "platform/FileSystem.h"
#include "platform/JsonLinesLog.h"
#include "platform/KeyValueStore.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "support/FakeFileSystem.h"

namespace Kestrix {
namespace {

using Op = FakeFileSystem::Op;
// Puts each kind of kept file through the same drill: make one good change, break or crash the
// fake file system, then open the store anew and compare what it reads. Stores() holds the table
// of stores, and the KeptFiles tests walk through it. Two further tests pin the exact order of
// calls in a save and the failure of a first sign-in, and the last one checks the real POSIX file
// system in a temporary folder. Paths under this relative folder go to the fake.
const std::filesystem::path DATA = "data";

// Makes the n-th change of a store and keeps it (one store per opening: a restart opens
// it again).
using Change = std::function<void(int n)>;

// {"v1", "v2"} gives "v1,v2" and an empty list gives "", which the tests take to mean that nothing
// was kept.
std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

// Opens the log anew, so the values come from the file and not from a service's memory. At most
// the first 100 records are read, and one without the field counts as "".
std::string Fields(FakeFileSystem& files, const char* file, const char* field) {
    std::vector<std::string> values;
    for (const auto& record : JsonLinesLog(DATA / file, files).Front(100))
        values.push_back(record.value(field, ""));
    return Join(values);
}

// One row of the table. The Change that open returns owns its store through a shared_ptr, so
// dropping the Change closes the store, as a restart would. An empty writes list takes the row out
// of the failure test, and durable false takes it out of the power cut test.
struct Store {
    const char* name;
    std::vector<Op> writes;  // the calls a change after the first goes through
    bool durable;            // a change kept survives a power cut
    std::function<void(FakeFileSystem&)> seed;
    std::function<Change(FakeFileSystem&)> open;
    std::function<std::string(FakeFileSystem&)> read;  // what a new start reads back
};

// The new contents go to a temporary file, which is synced and then renamed over the old one. A
// failure at any of the three steps must leave the old file as it was.
const std::vector<Op> ATOMIC = {Op::Write, Op::SyncFile, Op::Rename};

std::vector<Store> Stores() {
    return {
        {"preferences", ATOMIC, true, nullptr,
         [](FakeFileSystem& files) -> Change {
             auto store = std::make_shared<FileKeyValueStore>(DATA / "preferences.json", files);
             return [store](int n) {
                 // The value carries the change's number, so what is read back tells which change
                 // was kept: "v1" after a good first change and failed changes 2 to 4.
                 store->SetString("k", "v" + std::to_string(n));
                 store->Save();
             };
         },
         [](FakeFileSystem& files) {
             return FileKeyValueStore(DATA / "preferences.json", files).GetString("k");
         }},
        // A later sign-in reads the identity and writes nothing.
        {"identity",
         {},
         true,
         nullptr,
         [](FakeFileSystem& files) -> Change {
             auto auth = std::make_shared<AnonymousAuth>(DATA, files);
             return [auth](int) { auth->SignInAnonymously(); };
         },
         [](FakeFileSystem& files) {
             // Reading is itself a sign-in, and it would create an identity if none were kept; the
             // tests therefore compare the ids and do not just look for one.
             return AnonymousAuth(DATA, files).SignInAnonymously().userId;
         }},
        {"reminders", ATOMIC, true, nullptr,
         [](FakeFileSystem& files) -> Change {
             auto reminders = std::make_shared<LocalNotifications>(DATA, nullptr, files);
             return [reminders](int n) {
                 // The body alone varies between changes, so the bodies read back show which
                 // change reached the file.
                 reminders->Schedule({"daily", "", "v" + std::to_string(n), 4'000'000'000});
             };
         },
         [](FakeFileSystem& files) {
             const LocalNotifications reminders(DATA, nullptr, files);
             std::vector<std::string> bodies;
             for (const auto& n : reminders.Pending()) bodies.push_back(n.body);
             return Join(bodies);
         }},
        {"analytics queue, sent records dropped", ATOMIC, true,
         [](FakeFileSystem& files) {
             // Four records give each change one to drop: the first change takes e1, and the three
             // failing ones still have e2, e3 and e4 to try.
             files.Put(
                 DATA / AnalyticsService::EVENTS_FILE,
                 "{\"kind\":\"event\",\"name\":\"e1\"}\n{\"kind\":\"event\",\"name\":\"e2\"}\n"
                 "{\"kind\":\"event\",\"name\":\"e3\"}\n{\"kind\":\"event\",\"name\":\"e4\"}\n");
         },
         [](FakeFileSystem& files) -> Change {
             auto analytics = std::make_shared<AnalyticsService>(DATA, files);
             return [analytics](int) { analytics->Events()->DropFront(1); };
         },
         [](FakeFileSystem& files) {
             return Fields(files, AnalyticsService::EVENTS_FILE, "name");
         }},
        // Records are appended without an fsync: a power cut may take the newest.
        {"crash records, appended",
         {Op::Append},
         false,
         nullptr,
         [](FakeFileSystem& files) -> Change {
             auto analytics = std::make_shared<AnalyticsService>(DATA, files);
             return [analytics](int n) { analytics->ReportCrash("v" + std::to_string(n), false); };
         },
         [](FakeFileSystem& files) {
             return Fields(files, AnalyticsService::CRASH_FILE, "message");
         }},
    };
}

class KeptFiles : public ::testing::Test {
  protected:
    KeptFiles() { Log::SetSink(&log); }
    ~KeptFiles() override { Log::Reset(); }

    // Lines a player's report would show: warnings and errors.
    int Reports() const {
        // Each comparison adds 0 or 1. It relies on LogLevel being ordered by severity, with the
        // levels below Warning left out.
        int n = 0;
        for (const auto& line : log.Lines()) n += line.level >= LogLevel::Warning;
        return n;
    }
    // The store after its first change, as a new start reads it.
    std::string KeepFirstChange(const Store& store, FakeFileSystem& files) {
        // An empty std::function converts to false; just the analytics queue needs a file to begin
        // with.
        if (store.seed) store.seed(files);
        // The Change is a temporary, so the store is closed at the end of this statement, and the
        // read below works from the files alone.
        store.open(files)(1);
        return store.read(files);
    }

    MemoryLogSink log;
};

// Ten cases in all: three steps each for preferences, reminders and the analytics queue, one for
// the crash records and none for the identity.
TEST_F(KeptFiles, AFailedWriteFsyncOrRenameKeepsTheLastGoodFileAndIsReportedOnce) {
    for (const Store& store : Stores()) {
        for (Op op : store.writes) {
            SCOPED_TRACE(std::string(store.name) + ", failing " + FakeFileSystem::OpName(op));
            FakeFileSystem files;
            const std::string good = KeepFirstChange(store, files);
            // Without this, a store that kept nothing would pass, as "" equals "" after the
            // failure too.
            ASSERT_FALSE(good.empty());
            log.Clear();
            {
                // Opened while the files still work, so the failure hits the changes and not the
                // opening. The block closes the store before Heal, so nothing it might write on
                // closing could slip through.
                Change change = store.open(files);
                files.Fail(op);
                for (int n = 2; n <= 4; ++n) change(n);  // the game tries again and again
            }
            files.Heal();
            EXPECT_EQ(store.read(files), good) << "after a restart";
            // Three failed changes, one report. The read above has run by now as well, so a
            // warning from reopening the store would also be counted.
            EXPECT_EQ(Reports(), 1);
        }
    }
}

TEST_F(KeptFiles, WhatAStoreKeptSurvivesAPowerCut) {
    for (const Store& store : Stores()) {
        if (!store.durable) continue;
        SCOPED_TRACE(store.name);
        FakeFileSystem files;
        const std::string good = KeepFirstChange(store, files);
        ASSERT_FALSE(good.empty());
        // Nothing is written between the first change and the cut, so whatever made the change
        // durable must have happened within the change itself.
        files.Crash();
        EXPECT_EQ(store.read(files), good);
    }
}

TEST_F(KeptFiles, ASaveIsFsyncedBeforeItsRenameAndTheRenameAfterIt) {
    FakeFileSystem files;
    FileKeyValueStore store(DATA / "preferences.json", files);
    store.SetInt("musicEnabled", 0);
    ASSERT_TRUE(store.Save());
    // The whole list is compared, so an extra, missing or reordered call fails. Syncing the file
    // first keeps the final name from pointing at contents a power cut could take; syncing the
    // folder afterwards makes the rename itself last.
    EXPECT_EQ(files.Calls(), (std::vector<std::string>{
                                 "mkdir data",
                                 "write data/preferences.json.tmp",
                                 "fsync data/preferences.json.tmp",
                                 "rename data/preferences.json.tmp data/preferences.json",
                                 "fsync-dir data",
                             }));
}

// Covers what the table leaves out for the identity: its first write. An id that was not kept
// would be gone at the next start, so the sign-in has to report failure.
TEST_F(KeptFiles, AFirstIdentityThatCannotBeKeptFailsTheSignInAndLeavesNoFile) {
    for (Op op : ATOMIC) {
        SCOPED_TRACE(FakeFileSystem::OpName(op));
        FakeFileSystem files;
        files.Fail(op);
        const auto result = AnonymousAuth(DATA, files).SignInAnonymously();
        EXPECT_FALSE(result.succeeded);
        EXPECT_NE(result.reason.find("could not write"), std::string::npos) << result.reason;
        EXPECT_EQ(files.Contents(DATA / AnonymousAuth::FILE_NAME), std::nullopt);
        // When the rename is the step that fails, the temporary file has already been written and
        // synced, so the sign-in has to remove it.
        EXPECT_EQ(files.List(DATA, 10), std::vector<std::string>{}) << "no temporary file left";
        files.Heal();
        // A new sign-in on the same files shows that the failed attempt left nothing behind that
        // blocks a later one.
        EXPECT_TRUE(AnonymousAuth(DATA, files).SignInAnonymously().succeeded);
    }
}

TEST(PosixFileSystem, ReadsAreBoundedAndAMissingFileIsNoFailure) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrix-fs-" + std::to_string(::getpid()));
    // A run that was cut short may have left a folder under the same process id.
    std::filesystem::remove_all(dir);
    FileSystem& files = FileSystem::Posix();
    ASSERT_TRUE(files.CreateDirectories(dir / "a"));
    ASSERT_TRUE(files.WriteFile(dir / "a" / "f", "12345"));
    using Status = FileSystem::ReadResult::Status;
    // The limit is inclusive: five bytes fit a limit of 5, while a limit of 4 gives TooLarge
    // rather than the first four bytes.
    EXPECT_EQ(files.ReadFile(dir / "a" / "f", 5).contents, "12345");
    EXPECT_EQ(files.ReadFile(dir / "a" / "f", 4).status, Status::TooLarge);
    EXPECT_EQ(files.ReadFile(dir / "a" / "none", 4).status, Status::Missing);
    // Here f is a file and not a folder, which the system reports differently from an absent name;
    // both count as Missing.
    EXPECT_EQ(files.ReadFile(dir / "a" / "f" / "under", 4).status, Status::Missing);
    EXPECT_TRUE(files.SyncFile(dir / "a" / "f"));
    EXPECT_TRUE(files.Rename(dir / "a" / "f", dir / "a" / "g"));
    EXPECT_TRUE(files.SyncDirectory(dir / "a"));
    EXPECT_EQ(files.List(dir / "a", 10), std::vector<std::string>{"g"});
    EXPECT_TRUE(files.Remove(dir / "a" / "g"));
    EXPECT_TRUE(files.Remove(dir / "a" / "g")) << "nothing left to remove";
    std::string error;
    // Unlike Remove, a rename needs its source: g is already gone, so this fails, and the message
    // has to name the operation.
    EXPECT_FALSE(files.Rename(dir / "a" / "g", dir / "a" / "h", &error));
    EXPECT_NE(error.find("rename"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Kestrix
