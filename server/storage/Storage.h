#pragma once
// Storage behind one interface, implemented for SQLite and PostgreSQL with the same
// behaviour. Only parameterised statements reach either database.
//
// Thread safety: a Database is shared by all request threads; a Connection is used by one
// thread at a time (through a lease from the Database's pool).
#include <cstdint>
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
    // Stores a new object under a new random id and returns the id (ignores `object.id`).
    virtual int64_t InsertObject(const StoredObject& object) = 0;
    // Replaces data, internal, acl, version, updatedAt and lastSave of object `object.id`.
    virtual void UpdateObject(const StoredObject& object) = 0;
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
    // False (and nothing stored) when the identity is already registered.
    virtual bool InsertAccount(const Account& account) = 0;

    // A new session, last used `now`.
    virtual void InsertSession(const std::string& tokenHash, int64_t userId, int64_t now) = 0;
    virtual std::optional<Session> FindSession(const std::string& tokenHash) = 0;
    // Records a use of the session at `now`. Callers record uses coarsely (a write per
    // request would make every read a write).
    virtual void TouchSession(const std::string& tokenHash, int64_t now) = 0;
    virtual void DeleteSession(const std::string& tokenHash) = 0;
    // Ends every session of `userId`.
    virtual void DeleteSessionsOf(int64_t userId) = 0;

    // True when the receipt was stored now, false when it was stored before.
    virtual bool InsertReceipt(const std::string& receiptHash, int64_t userId,
                               const std::string& receipt, int64_t now) = 0;

    virtual std::optional<std::string> GetSetting(const std::string& key) = 0;
    virtual void PutSetting(const std::string& key, const std::string& value) = 0;

    // False once the connection is unusable (a broken link to the database server); such
    // a connection is dropped instead of going back to the pool.
    virtual bool Healthy() const { return true; }
};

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

    virtual ~Database() = default;
    // A connection for the calling thread, back in the pool when the lease ends.
    Lease Acquire();

  protected:
    virtual std::unique_ptr<Connection> Connect() = 0;

  private:
    friend class Lease;
    void Release(std::unique_ptr<Connection> connection);

    std::mutex _poolMutex;
    std::vector<std::unique_ptr<Connection>> _idle;
};

// Opens "sqlite:PATH" or a PostgreSQL URL ("postgresql://…" or "postgres://…") and
// creates the schema when missing (or brings an older one up to date). Throws StorageError.
std::unique_ptr<Database> OpenDatabase(const std::string& url, Durability durability);

}  // namespace Kestrix::Server
