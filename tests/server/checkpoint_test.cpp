// The SQLite store copies its write-ahead log into the database file while it serves, so
// the log does not grow with every write for as long as the server runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

constexpr int WRITES = 1500;  // a page or more each: past the log's checkpoint size
constexpr size_t VALUE_BYTES = 2048;

uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

TEST(CheckpointTest, WritesReachTheDatabaseFileWhileTheStoreIsOpen) {
    TempDir dir;
    const std::string path = dir.Path() + "/kestrix.db";
    auto database = OpenDatabase("sqlite:" + path, Durability::Normal, {.size = 1});
    auto lease = database->Acquire();
    const std::string value(VALUE_BYTES, 'x');
    for (int i = 0; i < WRITES; ++i) {
        lease->Transaction(
            [&](Connection& tx) { tx.PutSetting("key-" + std::to_string(i), value); });
    }
    // Checkpoints run on a thread of their own, soon after the log passes its size.
    const uintmax_t written = WRITES * VALUE_BYTES;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileSize(path) < written && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(FileSize(path), written) << "the log was not copied into the database file";
    EXPECT_EQ(lease->GetSetting("key-0"), value);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
