#pragma once
// Storage behind one interface, implemented for SQLite and PostgreSQL with the same
// behaviour. Only parameterised statements reach either database.
//
// Thread safety: a Database is shared by all request threads; a Connection is used by one
// thread at a time (through a lease from the Database's pool).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kestrix::Server {

// One persistent object as stored. JSON members are kept as compact JSON text.
struct StoredObject {
    int64_t id = 0;  // assigned by InsertObject: 64 random bits, never 0
    std::string className;
    std::string data = "null";  // the object's own data, or "null"
    std::string internal = "{}";
    std::string acl = "{}";
    int32_t version = 0;
    int64_t createdAt = 0;
    int64_t updatedAt = 0;
    std::string lastSave;  // what identifies the save that made this version; empty: none
};

// The tables, for moves between databases: every table's rows as column texts (nullopt
// for NULL), the table's key first.
enum class Table { Objects, Accounts, Sessions, Receipts, Settings };
inline constexpr Table ALL_TABLES[] = {Table::Objects, Table::Accounts, Table::Sessions,
                                       Table::Receipts, Table::Settings};
const char* TableName(Table table);
using StoredRow = std::vector<std::optional<std::string>>;

// A registered anonymous identity (kept only as a hash) and the account's two objects.
struct Account {
    std::string anonHash;
    int64_t appUserId = 0;
    int64_t userDataId = 0;
};

// A session token's record (the token itself is kept only as a hash).
struct Session {
    int64_t userId = 0;
    int64_t lastUsedAt = 0;  // Unix seconds, recorded coarsely (see TouchSession)
};

enum class Durability {
    Normal,  // every acknowledged write survives a killed server process
    Full,    // ... and a power loss (sync on every commit)
};

class StorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A write found its ground changed: a new row's key is taken (a new object's id, an identity
// registered meanwhile), or a guarded update found its row no longer as read. Nothing of the
// transaction is kept; the caller reads again and decides anew.
class StorageConflict : public StorageError {
  public:
    using StorageError::StorageError;
};

// No connection of the pool came free within the pool's wait.
class StorageBusy : public StorageError {
  public:
    using StorageError::StorageError;
};

// The pool of connections a Database lends to request threads.
struct PoolOptions {
    static constexpr size_t DEFAULT_SIZE = 32;
    static constexpr std::chrono::milliseconds DEFAULT_WAIT{5000};
    size_t size = DEFAULT_SIZE;  // connections open at most; all are opened at start
    std::chrono::milliseconds wait = DEFAULT_WAIT;  // longest a caller waits for one to come free
};

class Connection {
  public:
    virtual ~Connection() = default;

    // Runs `work` inside one transaction, with the connection that holds it (which need not
    // be this one: SQLite commits the transactions of all request threads in groups on one
    // writer connection), and returns once it is committed; when `work` throws, nothing it
    // wrote is kept and the exception is rethrown here. Reads made through that connection
    // see no concurrent change of what they read. Every write goes through one; called
    // again from inside `work`, it just runs the inner work.
    virtual void Transaction(const std::function<void(Connection&)>& work) = 0;

    virtual std::optional<StoredObject> GetObject(int64_t id) = 0;
    // Announces a GetObject(id) outside a transaction that comes later: a backend may send
    // it with the next statement, so that both cost one round trip.
    virtual void ReadObjectAhead(int64_t id) { (void)id; }
    // Stores a new object under a new random id and returns the id (ignores `object.id`).
    virtual int64_t InsertObject(const StoredObject& object) = 0;
    // Stores a new object under the id the caller chose (NewObjectId); StorageConflict when
    // the id is taken.
    virtual void InsertObjectAs(const StoredObject& object) = 0;
    // Replaces data, internal, acl, version, updatedAt and lastSave of object `object.id`.
    virtual void UpdateObject(const StoredObject& object) = 0;
    // UpdateObject, if the stored object still is `read` (its version, internal, updatedAt
    // and lastSave: every change of its data or access list raises the version); otherwise
    // StorageConflict. For writes decided on a read made outside the transaction.
    virtual void UpdateObjectIf(const StoredObject& object, const StoredObject& read) = 0;
    // Objects of `className` whose top-level data member `attribute` equals the JSON text
    // `valueJson`, oldest first, at most `limit`. `attribute` is a plain identifier. Data
    // that one database cannot read as JSON (text holding U+0000, which PostgreSQL's jsonb
    // refuses) matches nothing there, instead of failing the query.
    virtual std::vector<StoredObject> FindByAttribute(const std::string& className,
                                                      const std::string& attribute,
                                                      const std::string& valueJson, int limit) = 0;
    // A random object of `className` other than `excludeId`, if there is one.
    virtual std::optional<StoredObject> RandomObject(const std::string& className,
                                                     int64_t excludeId) = 0;

    virtual std::optional<Account> FindAccount(const std::string& anonHash) = 0;
    // StorageConflict (reported with the next statement or the commit at the latest) when
    // the identity is already registered.
    virtual void InsertAccount(const Account& account) = 0;

    // A new session, last used `now`.
    virtual void InsertSession(const std::string& tokenHash, int64_t userId, int64_t now) = 0;
    virtual std::optional<Session> FindSession(const std::string& tokenHash) = 0;
    // Announces the FindSession(tokenHash) that comes later: a backend may send it with the
    // next statement, so that both cost one round trip.
    virtual void ReadSessionAhead(const std::string& tokenHash) { (void)tokenHash; }
    // Records a use of the session at `now`. Callers record uses coarsely (a write per
    // request would make every read a write).
    virtual void TouchSession(const std::string& tokenHash, int64_t now) = 0;
    virtual void DeleteSession(const std::string& tokenHash) = 0;
    // Ends every session of `userId`.
    virtual void DeleteSessionsOf(int64_t userId) = 0;

    // True when the receipt was stored now, false when it was stored before.
    virtual bool InsertReceipt(const std::string& receiptHash, int64_t userId,
                               const std::string& receipt, int64_t now) = 0;
    // A stored receipt's settlement: true once its goods were delivered, false before; none
    // when the receipt is not stored.
    virtual std::optional<bool> ReceiptSettled(const std::string& receiptHash) = 0;
    // Marks a stored receipt settled at `now` (once; a second call changes nothing).
    virtual void SettleReceipt(const std::string& receiptHash, int64_t now) = 0;

    virtual std::optional<std::string> GetSetting(const std::string& key) = 0;
    virtual void PutSetting(const std::string& key, const std::string& value) = 0;
    // Stores the setting only when the key has none yet: true when this call stored it. Two
    // servers starting at once on one database agree on the first value written.
    virtual bool AddSetting(const std::string& key, const std::string& value) = 0;

    // At most `limit` rows of `table` in key order, those whose key comes after `after`
    // (nullopt: from the first).
    virtual std::vector<StoredRow> RowsAfter(Table table, const std::optional<std::string>& after,
                                             int limit) = 0;
    // Stores rows as RowsAfter gives them (from this database or another), as they are.
    virtual void InsertRows(Table table, const std::vector<StoredRow>& rows) = 0;

    // Called when the connection goes back to the pool: it forgets what its last holder
    // announced (reads ahead that were not asked for).
    virtual void LeaseEnded() {}

    // False once the connection is unusable (a broken link to the database server); such
    // a connection is dropped instead of going back to the pool.
    virtual bool Healthy() const { return true; }
};

// A new object id: 64 bits from the operating system's secure source (nobody can work out
// an id from the ids they have seen), never 0.
int64_t NewObjectId();

// Lends connections from a pool of at most `PoolOptions::size`, all opened by WarmUp (at
// start, so the first burst of requests finds them open). A caller that finds none free
// waits, first come first served, up to `PoolOptions::wait`, then gets StorageBusy. A
// connection that breaks is closed when its lease ends and a new one is opened in its
// place when next needed.
class Database {
  public:
    class Lease {
      public:
        Lease(Database& owner, std::unique_ptr<Connection> connection);
        Lease(Lease&&) noexcept = default;
        ~Lease();
        Connection* operator->() const { return _connection.get(); }
        Connection& operator*() const { return *_connection; }

      private:
        Database* _owner;
        std::unique_ptr<Connection> _connection;
    };

    explicit Database(PoolOptions pool = {});
    virtual ~Database() = default;
    // A connection for the calling thread, back in the pool when the lease ends. Throws
    // StorageBusy when none comes free in time, StorageError when one cannot be opened.
    Lease Acquire();
    // Opens every connection of the pool that is not open yet. Throws StorageError.
    void WarmUp();
    const PoolOptions& Pool() const { return _pool; }

  protected:
    virtual std::unique_ptr<Connection> Connect() = 0;

  private:
    friend class Lease;
    void Release(std::unique_ptr<Connection> connection);
    // A caller waiting for a connection: handed one, or the right to open one.
    struct Waiter {
        std::condition_variable wake;
        std::unique_ptr<Connection> handed;
        bool mayOpen = false;
    };
    // Opens a connection whose slot the caller holds (counted in _open already).
    std::unique_ptr<Connection> OpenInSlot();
    // Under _poolMutex: gives up a slot, to the first waiter when there is one.
    void FreeSlot();

    PoolOptions _pool;
    std::mutex _poolMutex;
    std::vector<std::unique_ptr<Connection>> _idle;
    std::deque<Waiter*> _waiters;  // first come, first served
    size_t _open = 0;              // connections that exist: idle, lent or being opened
};

// Opens "sqlite:PATH" or a PostgreSQL URL ("postgresql://…" or "postgres://…") and
// creates the schema when missing (or brings an older one up to date). Throws StorageError.
// The pool is opened (WarmUp) before it returns.
std::unique_ptr<Database> OpenDatabase(const std::string& url, Durability durability,
                                       PoolOptions pool = {});

}  // namespace Kestrix::Server
