// store.sandbox_purchase and store.save_receipt: test purchases and their receipts.
#include "server/service/Crypto.h"
#include "server/service/ErrorCode.h"
#include "server/service/Objects.h"
#include "server/service/Params.h"
#include "server/service/SandboxStore.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

// Product keys are short names of the store's content.
constexpr size_t MAX_PRODUCT_CHARS = 64;

std::string RequireProduct(const SortedJson& params) {
    std::string product = Params::RequireString(params, "product");
    if (product.empty() || product.size() > MAX_PRODUCT_CHARS) {
        throw ServiceError(ErrorCode::InvalidData, "parameter \"product\" is not a product key");
    }
    return product;
}

void RequireSold(Connection& db, const std::string& product) {
    if (!SandboxStore::SellsProduct(db, product)) {
        throw ServiceError(ErrorCode::InvalidData,
                           "the store does not sell \"" + product + "\" for real money");
    }
}

// The configured key, or the one kept in the database.
std::string ReceiptKey(const RequestContext& context) {
    if (!context.receiptKey.empty()) return std::string(context.receiptKey);
    return SandboxStore::LoadOrCreateKey(context.db);
}

}  // namespace

namespace Services {

// A test purchase: no money moves; the answer is a receipt for the caller.
std::string StoreSandboxPurchase(const SortedJson& params, RequestContext& context) {
    int64_t user = context.RequireUser();
    std::string product = RequireProduct(params);
    RequireSold(context.db, product);
    std::string receipt =
        SandboxStore::IssueReceipt(ReceiptKey(context), WireId(user), product, context.now);
    return Json{{"receipt", receipt}, {"product", product}, {"sandbox", true}}.dump();
}

// Records a receipt of the sandbox store against its player, and settles it once the
// player's goods are delivered ("settle": true). A receipt recorded but not settled is
// answered again for its own player ("duplicate": true), so a purchase whose answer was lost
// can still be completed; it is never recorded twice. A settled receipt is used up: sent
// again it is refused, and only settling it again (a retry whose answer was lost) succeeds.
std::string StoreSaveReceipt(const SortedJson& params, RequestContext& context) {
    int64_t user = context.RequireUser();
    std::string receipt = Params::RequireString(params, "receipt");
    if (receipt.empty()) {
        throw ServiceError(ErrorCode::InvalidData, "parameter \"receipt\" is empty");
    }
    const bool settle = Params::OptionalBool(params, "settle");
    std::string reason;
    auto claims = SandboxStore::Verify(ReceiptKey(context), receipt, &reason);
    if (!claims) throw ServiceError(ErrorCode::InvalidData, "receipt refused: " + reason);
    if (claims->player != WireId(user)) {
        throw ServiceError(ErrorCode::InvalidData,
                           "receipt refused: it was issued to another player");
    }
    auto expected = Params::OptionalString(params, "product");
    if (expected && *expected != claims->product) {
        throw ServiceError(
            ErrorCode::InvalidData,
            "receipt refused: it is for \"" + claims->product + "\", not \"" + *expected + "\"");
    }
    RequireSold(context.db, claims->product);
    std::string receiptHash = Sha256Hex(receipt);
    Json answer{{"id", receiptHash}, {"product", claims->product}};
    context.db.Transaction([&](Connection& tx) {
        if (settle) {
            auto settled = tx.ReceiptSettled(receiptHash);
            if (!settled) {
                throw ServiceError(ErrorCode::InvalidData,
                                   "receipt refused: it was never recorded");
            }
            if (!*settled) tx.SettleReceipt(receiptHash, context.now);
            answer["settled"] = true;
            return;
        }
        bool stored = tx.InsertReceipt(receiptHash, user, receipt, context.now);
        if (!stored && tx.ReceiptSettled(receiptHash).value_or(false)) {
            throw ServiceError(ErrorCode::InvalidData, "receipt refused: it was used before");
        }
        answer["duplicate"] = !stored;
    });
    return answer.dump();
}

}  // namespace Services
}  // namespace Kestrix::Server
