// The sandbox store's receipts: issued to the signed-in player, recorded once against that
// player, and refused when forged, altered, another player's or for another product.
#include <gtest/gtest.h>

#include "server/service/SandboxStore.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Brings together buying a receipt and restarting the service over the same storage. The tests
// send receipts back through store.save_receipt and tell the refusals apart by their messages.
class ReceiptTest : public BackendTest {
  protected:
    // Returns an empty string when the purchase fails, since ASSERT cannot be used in a function
    // that returns a value. Callers that take the receipt apart check for that first.
    std::string Buy(TestClient& client, const std::string& product) {
        Reply reply = client.Call("store.sandbox_purchase", Json{{"product", product}});
        EXPECT_EQ(reply.Error(), 0) << reply.raw;
        return reply.Error() == 0 ? reply.Data().at("receipt").get<std::string>() : "";
    }
    // Starts the service again on the same storage.
    void Restart(BackendOptions options = {}) {
        // The old server is destroyed first. Assigning the new one directly would build it while
        // the old one was still running on the same storage. Clients of the old server are of no
        // use afterwards, so tests make new ones.
        _server.reset();
        _server = std::make_unique<LocalBackend>(*_storage, std::move(options));
    }
};
KESTRIX_ALL_STORAGES(ReceiptTest);

// The receipt's claims with one member changed.
std::string Changed(const std::string& receipt, const char* member, const Json& value) {
    // A receipt is a JSON text, a dot and a signature in hex. The last dot is the one to cut at,
    // because the claims may contain dots and hex digits cannot.
    Json claims = Json::parse(receipt.substr(0, receipt.rfind('.')));
    claims[member] = value;
    return claims.dump();
}

// ... signed again with `key`.
std::string Resigned(const std::string& receipt, const char* member, const Json& value,
                     const std::string& key) {
    // The signature is computed over the exact text of the claims. Setting a member to the value
    // it already has, with the right key, therefore gives the original receipt back.
    std::string text = Changed(receipt, member, value);
    return text + "." + SandboxStore::HmacSha256Hex(key, text);
}

TEST_P(ReceiptTest, APurchaseReceiptIsRecordedOnceAndAnsweredAgainForItsPlayer) {
    TestClient client = Server().ClientFor(Server().Register("buyer"));
    std::string receipt = Buy(client, "1_spin");
    ASSERT_FALSE(receipt.empty());

    Reply first = client.Call("store.save_receipt", Json{{"receipt", receipt}});
    // The second call also names the product, which is accepted because it matches the receipt.
    Reply again =
        client.Call("store.save_receipt", Json{{"receipt", receipt}, {"product", "1_spin"}});
    ASSERT_EQ(first.Error(), 0) << first.raw;
    ASSERT_EQ(again.Error(), 0) << again.raw;
    EXPECT_EQ(first.Data()["duplicate"], false);
    EXPECT_EQ(first.Data()["product"], "1_spin");
    EXPECT_EQ(again.Data()["duplicate"], true) << "a replay is never recorded twice";
    // The same id in both answers shows that the replay is answered from the first record.
    EXPECT_EQ(first.Data()["id"], again.Data()["id"]);

    std::string second = Buy(client, "1_spin");
    EXPECT_NE(second, receipt) << "every purchase has its own receipt";
    EXPECT_EQ(client.Call("store.save_receipt", Json{{"receipt", second}}).Data()["duplicate"],
              false);
}

// The receipt goes through save, settle, settle again and save again, answered with errors 0, 0, 0
// and 7. Once it is settled, a plain save no longer counts as a harmless replay.
TEST_P(ReceiptTest, ASettledReceiptIsUsedUpAndOnlyItsSettlementMayBeRepeated) {
    TestClient client = Server().ClientFor(Server().Register("buyer"));
    TestClient other = Server().ClientFor(Server().Register("someone-else"));
    std::string receipt = Buy(client, "chips_60");
    // This one is bought but never saved, for the case further down that settles a receipt without
    // a record.
    std::string unrecorded = Buy(client, "chips_60");
    ASSERT_FALSE(receipt.empty());
    const Json save{{"receipt", receipt}};
    const Json settle{{"receipt", receipt}, {"settle", true}};
    ASSERT_EQ(client.Call("store.save_receipt", save).Error(), 0);

    // The other player tries while the receipt is recorded and not yet settled, so only the wrong
    // player can be the reason for the refusal.
    EXPECT_NE(other.Call("store.save_receipt", settle).Message().find("another player"),
              std::string::npos)
        << "nobody else settles it";
    Reply settled = client.Call("store.save_receipt", settle);
    ASSERT_EQ(settled.Error(), 0) << settled.raw;
    EXPECT_EQ(settled.Data()["settled"], true);
    Reply again = client.Call("store.save_receipt", settle);
    EXPECT_EQ(again.Error(), 0) << "a settlement whose answer was lost is repeated: " << again.raw;

    Reply replay = client.Call("store.save_receipt", save);
    EXPECT_EQ(replay.Error(), 7) << replay.raw;
    EXPECT_NE(replay.Message().find("used before"), std::string::npos) << replay.Message();
    // Settling does not record a receipt on the way: a genuine one that was not saved first is
    // refused.
    Reply never =
        client.Call("store.save_receipt", Json{{"receipt", unrecorded}, {"settle", true}});
    EXPECT_EQ(never.Error(), 7) << never.raw;
    EXPECT_NE(never.Message().find("never recorded"), std::string::npos) << never.Message();
    // The same receipt with `true` was accepted just above, so the refusal is due to the string
    // alone.
    EXPECT_EQ(
        client.Call("store.save_receipt", Json{{"receipt", receipt}, {"settle", "yes"}}).Error(), 7)
        << "settle is a boolean";
}

TEST_P(ReceiptTest, ForgedAlteredAndForeignReceiptsAreRefused) {
    Player buyer = Server().Register("buyer");
    TestClient client = Server().ClientFor(buyer);
    TestClient other = Server().ClientFor(Server().Register("someone-else"));
    std::string receipt = Buy(client, "chips_25");
    ASSERT_FALSE(receipt.empty());
    std::string claims = receipt.substr(0, receipt.rfind('.'));
    std::string signature = receipt.substr(receipt.rfind('.') + 1);
    std::string flipped = signature;
    // Another hex digit takes the place of the first, so the signature keeps its length and form
    // and only its value is wrong. The choice between '0' and '1' makes sure that it really
    // changes.
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    const std::string guessedKey(40, 'k');

    // Every case is refused with error 7, so `says` holds a piece of the message that pins down
    // the reason. `caller` selects whose session sends the receipt.
    struct Case {
        const char* name;
        TestClient* caller;
        Json params;
        const char* says;
    };
    // The changed products show both ways to forge: keeping the old signature, and signing the new
    // claims properly but with a key the server does not use. The receipt of another player and
    // the one for another product are genuine and fail only on who sends them or what they are
    // sent for.
    const std::vector<Case> cases = {
        {"no signature", &client, Json{{"receipt", claims}}, "not a receipt"},
        {"a changed signature", &client, Json{{"receipt", claims + "." + flipped}}, "signature"},
        {"more chips, same signature", &client,
         Json{{"receipt", Changed(receipt, "product", "chips_400") + "." + signature}},
         "signature"},
        {"signed with another key", &client,
         Json{{"receipt", Resigned(receipt, "product", "chips_400", guessedKey)}}, "signature"},
        {"another player's", &other, Json{{"receipt", receipt}}, "another player"},
        {"for another product", &client, Json{{"receipt", receipt}, {"product", "12_keys"}},
         "\"chips_25\", not \"12_keys\""},
        {"free text", &client, Json{{"receipt", "sandbox-receipt-0001"}}, "not a receipt"},
        {"too long", &client, Json{{"receipt", std::string(2000, 'a')}}, "too long"},
        {"empty", &client, Json{{"receipt", ""}}, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = c.caller->Call("store.save_receipt", c.params);
        EXPECT_EQ(reply.Error(), 7) << reply.raw;
        EXPECT_NE(reply.Message().find(c.says), std::string::npos) << reply.Message();
    }
    // The genuine receipt is saved last on purpose: had one of the cases above recorded it,
    // `duplicate` would be true here.
    Reply own = client.Call("store.save_receipt", Json{{"receipt", receipt}});
    ASSERT_EQ(own.Error(), 0) << own.raw;
    EXPECT_EQ(own.Data()["duplicate"], false) << "no refused attempt recorded it";
}

TEST_P(ReceiptTest, TheSandboxSellsOnlyTheStoresRealMoneyProductsToSignedInPlayers) {
    TestClient client = Server().ClientFor(Server().Register("buyer"));
    // A product sold for coins, one that does not exist and an empty name are all refused alike.
    for (const char* product : {"chips_20_for_coins", "no_such_product", ""}) {
        SCOPED_TRACE(product);
        Reply reply = client.Call("store.sandbox_purchase", Json{{"product", product}});
        EXPECT_EQ(reply.Error(), 7) << reply.raw;
    }
    // The product is one that sells, and the client has no session. Error 2 in place of 7 shows
    // that the missing sign-in is the reason.
    Reply anonymous = Server().Client().Call("store.sandbox_purchase", Json{{"product", "1_spin"}});
    EXPECT_EQ(anonymous.Error(), 2) << anonymous.raw;
    EXPECT_FALSE(anonymous.body.contains("data"));
}

TEST_P(ReceiptTest, TheKeptKeyOutlivesARestartAndAConfiguredKeyReplacesIt) {
    Player buyer = Server().Register("buyer");
    // The lambda ends the client's life before Restart destroys the server it talks to; the block
    // further down does the same.
    std::string kept = [&] {
        TestClient client = Server().ClientFor(buyer);
        return Buy(client, "1_key_iap");
    }();
    // No key is configured for this start, so the receipt can be accepted only if its key was kept
    // in the storage.
    Restart();
    {
        TestClient client = Server().ClientFor(buyer);
        Reply reply = client.Call("store.save_receipt", Json{{"receipt", kept}});
        EXPECT_EQ(reply.Error(), 0) << "the database keeps the key: " << reply.raw;
    }
    BackendOptions configured;
    configured.receiptKey = std::string(48, 'z');
    Restart(configured);
    TestClient client = Server().ClientFor(buyer);
    std::string receipt = Buy(client, "1_key_iap");
    // The product is replaced by the value it already has, so the claims stay the same and only
    // the signature is computed anew. The two receipts are equal only if the server signed with
    // the configured key.
    EXPECT_EQ(receipt, Resigned(receipt, "product", "1_key_iap", configured.receiptKey))
        << "signed with the configured key";
    EXPECT_EQ(client.Call("store.save_receipt", Json{{"receipt", receipt}}).Error(), 0);
    // `kept` was accepted before the second restart and nothing but the key has changed since, so
    // its signature is what fails now.
    Reply old = client.Call("store.save_receipt", Json{{"receipt", kept}});
    EXPECT_EQ(old.Error(), 7) << "the kept key no longer signs: " << old.raw;
}

TEST_P(ReceiptTest, ServersSharingADatabaseSignWithTheKeyItHolds) {
    Player buyer = Server().Register("buyer");
    // A second server runs on the same storage beside the fixture's own. The key's row is changed
    // only after both have started.
    LocalBackend second(*_storage);
    // As if the second server had made its key in a race with the first and won.
    _storage->Execute("UPDATE settings SET value = '" + std::string(64, 'b') +
                      "' WHERE key = 'receipt_key'");
    TestClient first = Server().ClientFor(buyer);
    TestClient other = second.ClientFor(buyer);
    std::string fromFirst = Buy(first, "chips_25");
    std::string fromSecond = Buy(other, "chips_60");
    // Each receipt is taken to the server that did not issue it. Both calls succeed only if the
    // two servers use the same key, whichever of them signs and whichever checks.
    EXPECT_EQ(other.Call("store.save_receipt", Json{{"receipt", fromFirst}}).Error(), 0);
    EXPECT_EQ(first.Call("store.save_receipt", Json{{"receipt", fromSecond}}).Error(), 0);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
