#pragma once
// The storage operations written once in SQL for both databases. A backend supplies only
// statement execution, transaction control and the few phrases in which the two SQL
// dialects differ, so SQLite and PostgreSQL behave the same by construction.
//
// Placeholders are written $1, $2, … in both dialects. Every value reaches the database
// as a bound parameter.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = StoredRow;  // column texts; nullopt for NULL

// The columns of an object row, in the order ObjectFromRow reads them.
#define KESTRIX_OBJECT_COLUMNS \
    "seq, class_name, data, internal, acl, version, created_at, updated_at, last_save"

struct SqlDialect {
    const char* getObjectForUpdate;  // GetObject inside a write transaction
    const char* findByAttribute;     // $1 class, $2 attribute, $3 JSON text, $4 limit
};

// Refuses text parameters holding a NUL byte: libpq would cut them short where SQLite
// keeps them whole, and the stores must agree on what they keep. Called by both backends.
void RequireNoNul(const std::vector<SqlValue>& params);

class SqlConnection : public Connection {
  public:
    void Transaction(const std::function<void(Connection&)>& work) override;

    std::optional<StoredObject> GetObject(int64_t id) override;
    void ReadObjectAhead(int64_t id) override;
    int64_t InsertObject(const StoredObject& object) override;
    void InsertObjectAs(const StoredObject& object) override;
    void UpdateObject(const StoredObject& object) override;
    void UpdateObjectIf(const StoredObject& object, const StoredObject& read) override;
    std::vector<StoredObject> FindByAttribute(const std::string& className,
                                              const std::string& attribute,
                                              const std::string& valueJson, int limit) override;
    std::optional<StoredObject> RandomObject(const std::string& className,
                                             int64_t excludeId) override;
    std::optional<Account> FindAccount(const std::string& anonHash) override;
    void InsertAccount(const Account& account) override;
    void InsertSession(const std::string& tokenHash, int64_t userId, int64_t now) override;
    std::optional<Session> FindSession(const std::string& tokenHash) override;
    void ReadSessionAhead(const std::string& tokenHash) override;
    void TouchSession(const std::string& tokenHash, int64_t now) override;
    void DeleteSession(const std::string& tokenHash) override;
    void DeleteSessionsOf(int64_t userId) override;
    bool InsertReceipt(const std::string& receiptHash, int64_t userId, const std::string& receipt,
                       int64_t now) override;
    std::optional<bool> ReceiptSettled(const std::string& receiptHash) override;
    void SettleReceipt(const std::string& receiptHash, int64_t now) override;
    std::optional<std::string> GetSetting(const std::string& key) override;
    void PutSetting(const std::string& key, const std::string& value) override;
    bool AddSetting(const std::string& key, const std::string& value) override;
    std::vector<StoredRow> RowsAfter(Table table, const std::optional<std::string>& after,
                                     int limit) override;
    void InsertRows(Table table, const std::vector<StoredRow>& rows) override;

  protected:
    explicit SqlConnection(const SqlDialect& dialect) : _dialect(dialect) {}

    // Runs one statement (`sql` is a string constant: backends may cache by its address).
    virtual std::vector<SqlRow> Query(const char* sql, const std::vector<SqlValue>& params) = 0;
    // Announces a Query of `sql` with `params` that comes later: a backend may send it with
    // the next statement and answer that Query from what came back.
    virtual void QueryAhead(const char* sql, const std::vector<SqlValue>& params) {
        (void)sql;
        (void)params;
    }
    // Runs a statement whose rows nobody reads. Inside a transaction a backend may send it
    // together with the next statement or the commit, to save a round trip: a failure is
    // then reported there, and the transaction fails all the same.
    virtual void Execute(const char* sql, const std::vector<SqlValue>& params) {
        Query(sql, params);
    }
    // Runs a write that must change a row: StorageConflict when it changes none. A backend
    // may report it only with the next statement or the commit, as for Execute.
    virtual void ExecuteChanging(const char* sql, const std::vector<SqlValue>& params) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    bool InTransaction() const { return _inTransaction; }
    void SetInTransaction(bool inTransaction) { _inTransaction = inTransaction; }

  private:
    const SqlDialect& _dialect;
    bool _inTransaction = false;
};

int64_t ToInt64(const std::optional<std::string>& text);

}  // namespace Kestrix::Server
