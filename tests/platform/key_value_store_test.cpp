/*
 * Checks a file-backed key-value store through real files, and a memory store for reads of the
 * wrong kind. Each test works in a folder of its own under the temporary directory, which the
 * fixture empties before the test and removes after it. Opening a second store on the same path
 * shows what reached the disk, and the fixture's log sink shows how trouble was reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

namespace Kestrix {
namespace {

class FileStore : public ::testing::Test {
  protected:
    FileStore() {
        dir = std::filesystem::temp_directory_path() /
              ("kestrix-kv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // The folder "nested" is not made here, so a first save works only if the store creates
        // missing folders itself.
        path = dir / "nested" / "preferences.json";
        Log::SetSink(&log);
    }
    ~FileStore() override {
        // Runs in the destructor's body, while the sink is still alive; the members are destroyed
        // only afterwards.
        ProcessState::ResetAll();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, path;
    MemoryLogSink log;
};

TEST_F(FileStore, SavedValuesComeBackInANewStore) {
    {
        FileKeyValueStore store(path);
        store.SetInt("musicEnabled", 0);
        store.SetString("ZULAuthToken", "abc");
        ASSERT_TRUE(store.Save());
    }
    FileKeyValueStore again(path);
    EXPECT_EQ(again.GetInt("musicEnabled", 1), 0);
    EXPECT_EQ(again.GetString("ZULAuthToken"), "abc");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST_F(FileStore, DamagedFileIsReportedOnceAndReplacedByDefaults) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "{ not json";
    FileKeyValueStore store(path);
    EXPECT_FALSE(store.HasKey("musicEnabled"));
    EXPECT_EQ(log.Count("Damaged store"), 1);
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Save());
    FileKeyValueStore again(path);
    EXPECT_EQ(again.GetInt("a"), 1);
    // Still 1, because the second store read the file that Save had put in place of the damaged
    // one.
    EXPECT_EQ(log.Count("Damaged store"), 1);
    // The damaged file is kept beside it, not written over.
    EXPECT_EQ(ReadWholeFile(path.string() + ".damaged"), "{ not json");
}

TEST_F(FileStore, AnOversizedFileIsNotReadButKeptAside) {
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path);
        // The value alone is MAX_FILE_BYTES long, so the key and braces push well-formed JSON over
        // the limit: size is the only reason to refuse it. The inner scope closes the stream
        // before the store reads.
        out << "{\"a\": \"" << std::string(FileKeyValueStore::MAX_FILE_BYTES, 'x') << "\"}";
    }
    FileKeyValueStore store(path);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(log.Contains("larger than"));
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".damaged"));
}

TEST_F(FileStore, WrongKindsReadAsTheDefault) {
    MemoryKeyValueStore store;
    store.SetString("n", "text");
    EXPECT_EQ(store.GetInt("n", 7), 7);
    store.SetInt("s", 3);
    EXPECT_EQ(store.GetString("s", "d"), "d");
}

TEST_F(FileStore, SaveIntoAnUnwritablePlaceFailsWithALogLine) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    FileKeyValueStore store(dir / "file" / "store.json");  // a file where a folder must be
    store.SetInt("a", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains("Could not save"));
}

}  // namespace
}  // namespace Kestrix
