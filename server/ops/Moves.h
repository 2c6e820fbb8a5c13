#pragma once
// Moving a store to another database and checking that two stores hold the same rows.
//
//   TableSums sums = Migrate("sqlite:kestrix.db", "postgresql://…/kestrix");
//
// Thread safety: plain functions; each opens its own connections.
#include <cstdint>
#include <map>
#include <string>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

// What one table holds: its number of rows and a checksum of their contents that does not
// depend on their order (the sum of each row's SHA-256, first 64 bits).
struct TableSum {
    uint64_t rows = 0;
    uint64_t checksum = 0;
    bool operator==(const TableSum&) const = default;
};
using TableSums = std::map<Table, TableSum>;

// The sums of every table of the store behind `connection`.
TableSums SumTables(Connection& connection);

// Copies every object, account, session, receipt and setting of the SQLite store `from`
// ("sqlite:PATH") into the store at `to` (made when missing), which must hold nothing yet.
// The source is read in one transaction, which holds off its writers: stop the servers
// first, as writes after the copy would not move. The destination is written in one
// transaction, so a failed move leaves it empty. Afterwards the destination's counts and
// checksums are compared with the source's. Returns the sums. Throws StorageError on any
// failure or difference.
TableSums Migrate(const std::string& from, const std::string& to);

}  // namespace Kestrix::Server
