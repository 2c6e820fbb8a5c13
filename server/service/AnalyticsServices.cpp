// analytics.add: the game's analytics events, user properties and crash reports, sent
// in batches. A player writes only their own records: every record is filed under the
// session's user, whatever it claims. The records are kept as objects of a class the
// protocol does not know, so no game request can read, change or find them; operators
// read them from the database.
#include "server/service/ErrorCode.h"
#include "server/service/Objects.h"
#include "server/service/Params.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

constexpr size_t MAX_RECORDS = 200;
constexpr size_t MAX_RECORD_BYTES = 16 * 1024;
constexpr const char* KINDS[] = {"event", "user_property", "crash"};

bool KnownKind(const std::string& kind) {
    for (const char* k : KINDS) {
        if (kind == k) return true;
    }
    return false;
}

}  // namespace

namespace Services {

std::string AnalyticsAdd(const SortedJson& params, RequestContext& context) {
    const int64_t user = context.RequireUser();
    const SortedJson& records = Params::RequireArray(params, "records");
    if (records.size() > MAX_RECORDS) {
        throw ServiceError(ErrorCode::InvalidData,
                           "at most " + std::to_string(MAX_RECORDS) + " records at once");
    }
    std::vector<StoredObject> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        if (!record.is_object())
            throw ServiceError(ErrorCode::InvalidData, "a record is not an object");
        const std::string kind = Params::RequireString(record, "kind");
        if (!KnownKind(kind))
            throw ServiceError(ErrorCode::InvalidData, "unknown record kind \"" + kind + "\"");
        StoredObject row;
        row.className = ClassNames::ANALYTICS_RECORD;
        row.data = record.dump();
        if (row.data.size() > MAX_RECORD_BYTES) {
            throw ServiceError(
                ErrorCode::InvalidData,
                "a record is larger than " + std::to_string(MAX_RECORD_BYTES) + " bytes");
        }
        row.internal = Json{{"user", user}, {"received", context.now}}.dump();
        row.acl = "{}";  // nobody reads them through the protocol
        row.version = 1;
        row.createdAt = row.updatedAt = context.now;
        rows.push_back(std::move(row));
    }
    context.db.Transaction([&](Connection& tx) {
        for (const auto& row : rows) tx.InsertObject(row);
    });
    return Json{{"stored", rows.size()}}.dump();
}

}  // namespace Services
}  // namespace Kestrix::Server
