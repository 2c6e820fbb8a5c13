/*
 * Copies a store table by table in pages and proves the copy by comparing sums. Migrate() adds up
 * the rows as it reads them from the source, then has SumTables() read the destination back. Both
 * sides go through ForEachPage() and Add(), so equal rows give equal sums.
 */
#include "server/ops/Moves.h"

#include <functional>

#include "server/service/Crypto.h"

namespace Kestrix::Server {
namespace {

// Rows read and written at a time.
constexpr int PAGE_ROWS = 500;

// One row as text that no other row shares: lengths before texts, NULL marked apart.
std::string RowText(const StoredRow& row) {
    // The columns "ab", "c" become "2:ab1:c" and "a", "bc" become "1:a2:bc", so shifted text
    // changes the hash. NULL gives "N;" and an empty text "0:".
    std::string text;
    for (const auto& column : row) {
        if (!column) {
            text += "N;";
            continue;
        }
        text.append(std::to_string(column->size())).append(":").append(*column);
    }
    return text;
}

uint64_t RowHash(const StoredRow& row) {
    // Sixteen hexadecimal digits are 64 bits, the most that fits the result.
    return std::stoull(Sha256Hex(RowText(row)).substr(0, 16), nullptr, 16);
}

// Calls `page` with every page of rows of `table`, in key order.
void ForEachPage(Connection& connection, Table table,
                 const std::function<void(const std::vector<StoredRow>&)>& page) {
    std::optional<std::string> after;
    for (;;) {
        std::vector<StoredRow> rows = connection.RowsAfter(table, after, PAGE_ROWS);
        if (rows.empty()) return;
        page(rows);
        // The first column must be the key that RowsAfter() continues from; otherwise pages would
        // repeat or skip rows.
        after = rows.back().at(0);
        // A short page is the last one: 1200 rows take reads of 500, 500 and 200. With exactly
        // 1000, a third, empty read ends the loop.
        if (rows.size() < static_cast<size_t>(PAGE_ROWS)) return;
    }
}

void Add(TableSum& sum, const std::vector<StoredRow>& rows) {
    for (const auto& row : rows) {
        ++sum.rows;
        // Unsigned addition wraps around on overflow, which is harmless here since both sides wrap
        // alike.
        sum.checksum += RowHash(row);
    }
}

void RequireEmpty(Connection& connection) {
    for (Table table : ALL_TABLES) {
        // One row is enough to tell that a table is not empty.
        if (!connection.RowsAfter(table, std::nullopt, 1).empty()) {
            throw StorageError(std::string("the destination holds ") + TableName(table) +
                               " already: a store moves only into an empty database");
        }
    }
}

}  // namespace

TableSums SumTables(Connection& connection) {
    TableSums sums;
    connection.Transaction([&](Connection& tx) {
        for (Table table : ALL_TABLES) {
            // The assignment gives a table without rows an entry of zeros too, so both maps hold
            // the same tables.
            TableSum& sum = sums[table] = {};
            ForEachPage(tx, table, [&](const std::vector<StoredRow>& rows) { Add(sum, rows); });
        }
    });
    return sums;
}

TableSums Migrate(const std::string& from, const std::string& to) {
    if (from.rfind("sqlite:", 0) != 0) throw StorageError("a move starts from sqlite:PATH");
    auto source = OpenDatabase(from, Durability::Normal, {.size = 1});
    auto destination = OpenDatabase(to, Durability::Normal, {.size = 1});
    auto reader = source->Acquire();
    auto writer = destination->Acquire();
    RequireEmpty(*writer);
    TableSums copied;
    // The destination's transaction runs inside the source's, so the source stays under one read
    // transaction until the copy has ended.
    reader->Transaction([&](Connection& in) {
        writer->Transaction([&](Connection& out) {
            for (Table table : ALL_TABLES) {
                TableSum& sum = copied[table] = {};
                ForEachPage(in, table, [&](const std::vector<StoredRow>& rows) {
                    out.InsertRows(table, rows);
                    Add(sum, rows);
                });
            }
        });
    });
    // Read back after the writing transaction, so the comparison covers what was stored, not what
    // was handed over.
    TableSums stored = SumTables(*writer);
    for (Table table : ALL_TABLES) {
        if (!(stored[table] == copied[table])) {
            throw StorageError(std::string("the destination's ") + TableName(table) +
                               " differ from the source's after the move");
        }
    }
    return copied;
}

}  // namespace Kestrix::Server
