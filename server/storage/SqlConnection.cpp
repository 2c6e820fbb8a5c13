/*
 * Turns typed storage calls into SQL text and ordered parameters, and turns the rows that come
 * back into structs. The statements run through Query, Execute, ExecuteChanging and QueryAhead,
 * which a database's own connection class overrides. A method that needs an answer uses Query;
 * writes whose rows nobody reads mostly use Execute, which may hold them until a later statement
 * or the commit. Transaction sets the flag that decides whether an object read also locks its row.
 * The order of columns and parameters is the contract between the statements and the code here, so
 * the two must change together.
 */
#include "server/storage/SqlConnection.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace Kestrix::Server {
namespace {

constexpr const char* GET_OBJECT = "SELECT " KESTRIX_OBJECT_COLUMNS " FROM objects WHERE seq = $1";
// A new id that is taken already inserts nothing (and the insert is tried again).
constexpr const char* INSERT_OBJECT =
    "INSERT INTO objects (seq, class_name, data, internal, acl, version, created_at, updated_at, "
    "last_save) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (seq) DO NOTHING "
    "RETURNING seq";
// Without an ON CONFLICT clause a taken id is an error here, not a silent skip: the caller chose
// the id and no other will do.
constexpr const char* INSERT_OBJECT_AS =
    "INSERT INTO objects (seq, class_name, data, internal, acl, version, created_at, updated_at, "
    "last_save) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";
// The WHERE clause compares the row with what the caller read before; a row that differs in any of
// these columns is not updated. An empty last save is stored as NULL, and NULL = '' is never true
// in SQL, hence the coalesce.
constexpr const char* UPDATE_OBJECT_IF =
    "UPDATE objects SET data = $2, internal = $3, acl = $4, version = $5, updated_at = $6, "
    "last_save = $7 WHERE seq = $1 AND version = $8 AND internal = $9 AND updated_at = $10 AND "
    "coalesce(last_save, '') = $11";
constexpr const char* UPDATE_OBJECT =
    "UPDATE objects SET data = $2, internal = $3, acl = $4, version = $5, updated_at = $6, "
    "last_save = $7 WHERE seq = $1";
// An aggregate without GROUP BY returns one row even for a class without objects, with both
// columns NULL.
constexpr const char* CLASS_RANGE = "SELECT min(seq), max(seq) FROM objects WHERE class_name = $1";
constexpr const char* OBJECT_AT_OR_AFTER =
    "SELECT " KESTRIX_OBJECT_COLUMNS
    " FROM objects WHERE class_name = $1 AND seq >= $2 AND seq <> $3 ORDER BY seq LIMIT 1";
constexpr const char* OBJECT_BEFORE =
    "SELECT " KESTRIX_OBJECT_COLUMNS
    " FROM objects WHERE class_name = $1 AND seq < $2 AND seq <> $3 ORDER BY seq DESC LIMIT 1";
constexpr const char* FIND_ACCOUNT =
    "SELECT anon_hash, app_user, user_data FROM accounts WHERE anon_hash = $1";
constexpr const char* INSERT_ACCOUNT =
    "INSERT INTO accounts (anon_hash, app_user, user_data) VALUES ($1, $2, $3)";
constexpr const char* INSERT_SESSION =
    "INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) VALUES ($1, $2, $3, $3)";
// Sessions made before uses were recorded hold 0 as their last use.
constexpr const char* FIND_SESSION =
    "SELECT user_id, created_at, last_used_at FROM sessions WHERE token_hash = $1";
constexpr const char* TOUCH_SESSION = "UPDATE sessions SET last_used_at = $2 WHERE token_hash = $1";
constexpr const char* DELETE_SESSION = "DELETE FROM sessions WHERE token_hash = $1";
constexpr const char* DELETE_SESSIONS_OF = "DELETE FROM sessions WHERE user_id = $1";
constexpr const char* INSERT_RECEIPT =
    "INSERT INTO receipts (receipt_hash, user_id, receipt, created_at) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (receipt_hash) DO NOTHING RETURNING 1";
// Receipts recorded before settlements were kept hold 0: not settled.
constexpr const char* RECEIPT_SETTLED = "SELECT settled_at FROM receipts WHERE receipt_hash = $1";
// The settled_at = 0 condition keeps the time of the first settlement: settling again changes no
// row.
constexpr const char* SETTLE_RECEIPT =
    "UPDATE receipts SET settled_at = $2 WHERE receipt_hash = $1 AND settled_at = 0";
constexpr const char* GET_SETTING = "SELECT value FROM settings WHERE key = $1";
constexpr const char* PUT_SETTING =
    "INSERT INTO settings (key, value) VALUES ($1, $2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* ADD_SETTING =
    "INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING RETURNING 1";

// The statements that read and write a table whole, written once from its columns.
struct TableSql {
    // For the settings table this becomes "SELECT key, value FROM settings ORDER BY key LIMIT $1".
    std::string first;   // $1 limit
    // Continues strictly after a known key, so pages neither overlap nor slow down as a growing
    // OFFSET would.
    std::string after;   // $1 key, $2 limit
    std::string insert;  // one row
    bool numericKey;

    // `count` must equal the number of names in `columns`, since it alone sets how many
    // placeholders the insert gets: 2 gives "VALUES ($1, $2)".
    TableSql(const char* table, const char* key, const char* columns, int count, bool numeric)
        : numericKey(numeric) {
        std::string select = std::string("SELECT ") + columns + " FROM " + table;
        std::string order = std::string(" ORDER BY ") + key + " LIMIT $";
        first = select + order + "1";
        after = select + " WHERE " + key + " > $1" + order + "2";
        insert = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (";
        for (int i = 1; i <= count; ++i) {
            insert += (i > 1 ? ", $" : "$") + std::to_string(i);
        }
        insert += ")";
    }
};

const TableSql& SqlOf(Table table) {
    // Static, so that each statement text keeps one address for the life of the process: the
    // PostgreSQL connection finds its prepared statements by the pointer, not by the text.
    static const TableSql OBJECTS{"objects", "seq", KESTRIX_OBJECT_COLUMNS, 9, true};
    static const TableSql ACCOUNTS{"accounts", "anon_hash", "anon_hash, app_user, user_data", 3,
                                   false};
    static const TableSql SESSIONS{"sessions", "token_hash",
                                   "token_hash, user_id, created_at, last_used_at", 4, false};
    static const TableSql RECEIPTS{"receipts", "receipt_hash",
                                   "receipt_hash, user_id, receipt, created_at, settled_at", 5,
                                   false};
    static const TableSql SETTINGS{"settings", "key", "key, value", 2, false};
    switch (table) {
        case Table::Objects:
            return OBJECTS;
        case Table::Accounts:
            return ACCOUNTS;
        case Table::Sessions:
            return SESSIONS;
        case Table::Receipts:
            return RECEIPTS;
        case Table::Settings:
            return SETTINGS;
    }
    // Reached only by a value that is none of the enumerators.
    throw StorageError("unknown table");
}

// Reads columns by position, in the order of KESTRIX_OBJECT_COLUMNS. A NULL in data becomes the
// JSON text "null", and a NULL last save becomes an empty string, the reverse of TextOrNull.
StoredObject ObjectFromRow(const SqlRow& row) {
    StoredObject object;
    object.id = ToInt64(row.at(0));
    object.className = row.at(1).value_or("");
    object.data = row.at(2).value_or("null");
    object.internal = row.at(3).value_or("{}");
    object.acl = row.at(4).value_or("{}");
    object.version = static_cast<int32_t>(ToInt64(row.at(5)));
    object.createdAt = ToInt64(row.at(6));
    object.updatedAt = ToInt64(row.at(7));
    object.lastSave = row.at(8).value_or("");
    return object;
}

SqlValue TextOrNull(const std::string& text) {
    if (text.empty()) return std::monostate{};
    return text;
}

std::optional<StoredObject> FirstObject(const std::vector<SqlRow>& rows) {
    if (rows.empty()) return std::nullopt;
    return ObjectFromRow(rows.front());
}

// Both ends are included, and `low` must not exceed `high`. Each thread has its own generator, so
// no lock is needed.
int64_t RandomBetween(int64_t low, int64_t high) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_int_distribution<int64_t>(low, high)(generator);
}

// A new id meets a taken one about never; a few tries make a failure practically impossible.
constexpr int INSERT_ATTEMPTS = 4;

// The order must match $1 to $9 of both object inserts. The version is widened because SqlValue
// holds integers as int64_t.
std::vector<SqlValue> ObjectRow(const StoredObject& object) {
    return {object.id,        object.className, object.data,
            object.internal,  object.acl,       int64_t{object.version},
            object.createdAt, object.updatedAt, TextOrNull(object.lastSave)};
}

}  // namespace

// Draws 64 bits from the system's random source and draws again on zero, so zero is never an id.
// The bits are kept as they are, so about half of all ids are negative; code that walks or
// compares ids must not assume they start above zero.
int64_t NewObjectId() {
    uint64_t bits = 0;
    while (bits == 0) {
        auto* bytes = reinterpret_cast<unsigned char*>(&bits);
        size_t filled = 0;
        while (filled < sizeof bits) {
            // The call may deliver fewer bytes than asked or be interrupted by a signal. After 5
            // of 8 bytes the next turn asks for the remaining 3; an interruption just repeats the
            // request.
            ssize_t got = getrandom(bytes + filled, sizeof bits - filled, 0);
            if (got < 0 && errno != EINTR) throw StorageError("getrandom failed");
            if (got > 0) filled += static_cast<size_t>(got);
        }
    }
    return static_cast<int64_t>(bits);
}

const char* TableName(Table table) {
    switch (table) {
        case Table::Objects:
            return "objects";
        case Table::Accounts:
            return "accounts";
        case Table::Sessions:
            return "sessions";
        case Table::Receipts:
            return "receipts";
        case Table::Settings:
            return "settings";
    }
    return "unknown";
}

// The PostgreSQL connection hands text to libpq as C strings, which end at the first NUL: "ab",
// NUL, "cd" would be stored as "ab". Refusing the value keeps data from being cut short silently.
void RequireNoNul(const std::vector<SqlValue>& params) {
    for (const auto& param : params) {
        auto* text = std::get_if<std::string>(&param);
        if (text && text->find('\0') != std::string::npos) {
            throw StorageError("a text value holds a NUL byte");
        }
    }
}

// NULL and empty text count as 0. Text that doesn't start with a number, or is out of range, makes
// std::stoll throw its own exception, not a StorageError.
int64_t ToInt64(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    return std::stoll(*text);
}

void SqlConnection::Transaction(const std::function<void(Connection&)>& work) {
    // A nested call joins the outer transaction: its writes are committed or rolled back with the
    // outer ones, and it has no rollback of its own if the outer work catches its exception.
    if (_inTransaction) {
        work(*this);
        return;
    }
    // Stands before the try block, so a failing Begin leaves the flag unset and causes no
    // rollback.
    Begin();
    _inTransaction = true;
    try {
        work(*this);
        _inTransaction = false;
        // Inside the try block because a commit can fail too, notably when held-back statements
        // are first sent with it; that failure takes the same rollback path.
        Commit();
    } catch (...) {
        _inTransaction = false;
        try {
            Rollback();
        } catch (...) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
}

// Inside a transaction the dialect's locking read is used, so on PostgreSQL the row stays locked
// until the transaction ends and a read followed by a write can't interleave with another.
std::optional<StoredObject> SqlConnection::GetObject(int64_t id) {
    const char* sql = _inTransaction ? _dialect.getObjectForUpdate : GET_OBJECT;
    return FirstObject(Query(sql, {id}));
}

// Must announce the very statement that GetObject uses outside a transaction: the PostgreSQL
// connection matches the two by pointer and parameters.
void SqlConnection::ReadObjectAhead(int64_t id) {
    QueryAhead(GET_OBJECT, {id});
}

// The id in `original` is ignored; the one returned is the one stored. An empty result means the
// id was taken. Because that is no SQL error, a surrounding PostgreSQL transaction stays usable
// for the next attempt.
int64_t SqlConnection::InsertObject(const StoredObject& original) {
    StoredObject object = original;
    for (int attempt = 0; attempt < INSERT_ATTEMPTS; ++attempt) {
        object.id = NewObjectId();
        auto rows = Query(INSERT_OBJECT, ObjectRow(object));
        if (!rows.empty()) return ToInt64(rows.front().at(0));
    }
    throw StorageError("no free object id found");
}

void SqlConnection::InsertObjectAs(const StoredObject& object) {
    Execute(INSERT_OBJECT_AS, ObjectRow(object));
}

// `object` is the new state and `read` the state it was made from. If version 4 was read and
// another writer has since stored 5, no row matches and ExecuteChanging treats that as a conflict.
// In a transaction the conflict may surface only at the commit.
void SqlConnection::UpdateObjectIf(const StoredObject& object, const StoredObject& read) {
    ExecuteChanging(UPDATE_OBJECT_IF,
                    {object.id, object.data, object.internal, object.acl, int64_t{object.version},
                     object.updatedAt, TextOrNull(object.lastSave), int64_t{read.version},
                     read.internal, read.updatedAt, read.lastSave});
}

void SqlConnection::UpdateObject(const StoredObject& object) {
    Execute(UPDATE_OBJECT,
            {object.id, object.data, object.internal, object.acl, int64_t{object.version},
             object.updatedAt, TextOrNull(object.lastSave)});
}

// `valueJson` must be JSON text, so a string value carries its quotes. It is compared as a JSON
// value, not as characters.
std::vector<StoredObject> SqlConnection::FindByAttribute(const std::string& className,
                                                         const std::string& attribute,
                                                         const std::string& valueJson, int limit) {
    std::vector<StoredObject> objects;
    for (const auto& row :
         Query(_dialect.findByAttribute, {className, attribute, valueJson, int64_t{limit}})) {
        objects.push_back(ObjectFromRow(row));
    }
    return objects;
}

// Picks a number between the lowest and highest id and takes the nearest object at or above it,
// else the nearest below. With ids 10, 20 and 100, a pick of 35 gives 100, or 20 if 100 is
// excluded. The chance of an object thus grows with the gap before it. Nothing is returned if the
// class is empty or holds only the excluded object.
std::optional<StoredObject> SqlConnection::RandomObject(const std::string& className,
                                                        int64_t excludeId) {
    auto range = Query(CLASS_RANGE, {className});
    if (range.empty() || !range.front().at(0)) return std::nullopt;
    int64_t pick = RandomBetween(ToInt64(range.front().at(0)), ToInt64(range.front().at(1)));
    if (auto found = FirstObject(Query(OBJECT_AT_OR_AFTER, {className, pick, excludeId}))) {
        return found;
    }
    return FirstObject(Query(OBJECT_BEFORE, {className, pick, excludeId}));
}

std::optional<Account> SqlConnection::FindAccount(const std::string& anonHash) {
    auto rows = Query(FIND_ACCOUNT, {anonHash});
    if (rows.empty()) return std::nullopt;
    return Account{rows.front().at(0).value_or(""), ToInt64(rows.front().at(1)),
                   ToInt64(rows.front().at(2))};
}

void SqlConnection::InsertAccount(const Account& account) {
    Execute(INSERT_ACCOUNT, {account.anonHash, account.appUserId, account.userDataId});
}

void SqlConnection::InsertSession(const std::string& tokenHash, int64_t userId, int64_t now) {
    Execute(INSERT_SESSION, {tokenHash, userId, now});
}

std::optional<Session> SqlConnection::FindSession(const std::string& tokenHash) {
    auto rows = Query(FIND_SESSION, {tokenHash});
    if (rows.empty()) return std::nullopt;
    const SqlRow& row = rows.front();
    // The later of the two times counts as the last use: created at 500 with a last use of 0 gives
    // 500.
    return Session{ToInt64(row.at(0)), std::max(ToInt64(row.at(1)), ToInt64(row.at(2)))};
}

void SqlConnection::ReadSessionAhead(const std::string& tokenHash) {
    QueryAhead(FIND_SESSION, {tokenHash});
}

void SqlConnection::TouchSession(const std::string& tokenHash, int64_t now) {
    Execute(TOUCH_SESSION, {tokenHash, now});
}

void SqlConnection::DeleteSession(const std::string& tokenHash) {
    Execute(DELETE_SESSION, {tokenHash});
}

void SqlConnection::DeleteSessionsOf(int64_t userId) {
    Execute(DELETE_SESSIONS_OF, {userId});
}

// True only if this call stored the receipt. The insert itself decides, so of two simultaneous
// calls with one hash only one gets true.
bool SqlConnection::InsertReceipt(const std::string& receiptHash, int64_t userId,
                                  const std::string& receipt, int64_t now) {
    return !Query(INSERT_RECEIPT, {receiptHash, userId, receipt, now}).empty();
}

// Three answers: nothing for an unknown receipt, false for one recorded but not settled, true once
// it is settled.
std::optional<bool> SqlConnection::ReceiptSettled(const std::string& receiptHash) {
    auto rows = Query(RECEIPT_SETTLED, {receiptHash});
    if (rows.empty()) return std::nullopt;
    return ToInt64(rows.front().at(0)) != 0;
}

// `now` must not be 0, which would still read as not settled. Query is used although no rows come
// back, so on PostgreSQL the update has run when this returns.
void SqlConnection::SettleReceipt(const std::string& receiptHash, int64_t now) {
    Query(SETTLE_RECEIPT, {receiptHash, now});
}

std::optional<std::string> SqlConnection::GetSetting(const std::string& key) {
    auto rows = Query(GET_SETTING, {key});
    if (rows.empty()) return std::nullopt;
    return rows.front().at(0);
}

void SqlConnection::PutSetting(const std::string& key, const std::string& value) {
    Execute(PUT_SETTING, {key, value});
}

// Never overwrites: false means the key already had a value, which GetSetting can then read.
bool SqlConnection::AddSetting(const std::string& key, const std::string& value) {
    return !Query(ADD_SETTING, {key, value}).empty();
}

// Reads a table page by page in key order: the first call passes no key, each later one the first
// column of the last row received. Starting an object walk from "0" instead would miss the
// negative ids.
std::vector<StoredRow> SqlConnection::RowsAfter(Table table,
                                                const std::optional<std::string>& after,
                                                int limit) {
    const TableSql& sql = SqlOf(table);
    if (!after) return Query(sql.first.c_str(), {int64_t{limit}});
    SqlValue key = *after;
    // Object ids are bound as integers to compare as their column does; as text, "10" would sort
    // before "9".
    if (sql.numericKey) key = ToInt64(after);
    return Query(sql.after.c_str(), {key, int64_t{limit}});
}

// Each row must hold its columns in the order RowsAfter returns them. A key that exists already is
// an error. Outside a transaction the rows are written one by one, so a failure leaves the earlier
// ones in place.
void SqlConnection::InsertRows(Table table, const std::vector<StoredRow>& rows) {
    const TableSql& sql = SqlOf(table);
    std::vector<SqlValue> params;
    for (const StoredRow& row : rows) {
        params.clear();
        for (const auto& column : row) {
            if (column) {
                params.emplace_back(*column);
            } else {
                params.emplace_back(std::monostate{});
            }
        }
        Execute(sql.insert.c_str(), params);
    }
}

}  // namespace Kestrix::Server
