/*
 * Issues and checks signed purchase receipts. IssueReceipt writes the claims as JSON and appends a
 * dot and the HMAC of exactly those bytes; Verify goes the other way, checking length, shape and
 * signature before it parses the claims. Both need the same key, which LoadOrCreateKey keeps in
 * the settings for servers that were given none. SellsProduct stands apart: it looks a product up
 * in the current static data.
 */
#include "server/service/SandboxStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

#include "server/Json.h"
#include "server/service/Crypto.h"
#include "server/service/Objects.h"
#include "server/service/Services.h"

namespace Kestrix::Server::SandboxStore {
namespace {

constexpr size_t SIGNATURE_DIGITS = 64;

// Upper-case digits fail, as HmacSha256Hex writes lower case. An empty text passes, so the length
// needs its own check.
bool IsLowerHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string ClaimsJson(const ReceiptClaims& claims) {
    return Json{{"player", claims.player},
                {"product", claims.product},
                {"transaction", claims.transaction},
                {"issued_at", claims.issuedAt}}
        .dump();
}

// Wants exactly four members, each found by name and of the right type, so an extra or missing
// claim makes the whole text unreadable.
std::optional<ReceiptClaims> ReadClaims(std::string_view text) {
    Json json = Json::parse(text, nullptr, false);
    if (!json.is_object() || json.size() != 4) return std::nullopt;
    auto text_of = [&](const char* name) -> const Json* {
        auto it = json.find(name);
        return it != json.end() && it->is_string() ? &*it : nullptr;
    };
    const Json* player = text_of("player");
    const Json* product = text_of("product");
    const Json* transaction = text_of("transaction");
    auto issued = json.find("issued_at");
    if (!player || !product || !transaction || issued == json.end() ||
        !issued->is_number_integer()) {
        return std::nullopt;
    }
    return ReceiptClaims{player->get<std::string>(), product->get<std::string>(),
                         transaction->get<std::string>(), issued->get<int64_t>()};
}

}  // namespace

// Each byte becomes two digits, high half first: 0x3f gives "3f", so the 32 bytes of a SHA-256
// make 64 digits.
std::string HmacSha256Hex(std::string_view key, std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(),
              &size)) {
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(DIGITS[digest[i] >> 4]);
        hex.push_back(DIGITS[digest[i] & 0x0f]);
    }
    return hex;
}

std::string LoadOrCreateKey(Connection& db) {
    // Another server may create the key at the same moment: the first one stored is kept.
    if (!db.GetSetting(KEY_SETTING)) db.AddSetting(KEY_SETTING, NewToken());
    // Read back even after adding, so that servers racing for the first key all sign with the one
    // that was kept. A missing setting becomes an empty text and fails the length check.
    std::string key = db.GetSetting(KEY_SETTING).value_or("");
    if (key.size() < MIN_KEY_CHARS) throw StorageError("the stored receipt key is too short");
    return key;
}

std::string IssueReceipt(std::string_view key, const std::string& player,
                         const std::string& product, int64_t now) {
    // The random transaction makes two purchases of one product by one player in the same second
    // differ in text, and so in the hash StoreSaveReceipt records them under.
    ReceiptClaims claims{player, product, NewToken().substr(0, 32), now};
    std::string text = ClaimsJson(claims);
    return text + "." + HmacSha256Hex(key, text);
}

std::optional<ReceiptClaims> Verify(std::string_view key, std::string_view receipt,
                                    std::string* reason) {
    auto refuse = [&](const char* why) -> std::optional<ReceiptClaims> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (receipt.size() > MAX_RECEIPT_BYTES) return refuse("the receipt is too long");
    // The last dot is the separator: a signature holds none, while a product key inside the claims
    // may.
    size_t dot = receipt.rfind('.');
    if (dot == std::string_view::npos || receipt.size() - dot - 1 != SIGNATURE_DIGITS ||
        !IsLowerHex(receipt.substr(dot + 1))) {
        return refuse("the receipt is not a receipt of this store");
    }
    std::string_view text = receipt.substr(0, dot);
    std::string expected = HmacSha256Hex(key, text);
    // Takes the same time wherever the digits differ. Both sides are known to be 64 long here.
    if (CRYPTO_memcmp(expected.data(), receipt.data() + dot + 1, SIGNATURE_DIGITS) != 0) {
        return refuse("the receipt's signature is not valid");
    }
    auto claims = ReadClaims(text);
    if (!claims) return refuse("the receipt's contents are not readable");
    return claims;
}

// Follows the setting to the static object, then Store, product and currency; a missing link or
// unreadable data means not sold. With {"Store": {"1_spin": {"currency": "iap"}}} the answer for
// "1_spin" is true.
bool SellsProduct(Connection& db, const std::string& product) {
    auto id = db.GetSetting(SettingKeys::STATIC_OBJECT);
    auto staticId = id ? ParseWireId(*id) : std::nullopt;
    auto object = staticId ? db.GetObject(*staticId) : std::nullopt;
    if (!object) return false;
    SortedJson data = SortedJson::parse(object->data, nullptr, false);
    if (!data.is_object()) return false;
    auto store = data.find("Store");
    if (store == data.end() || !store->is_object()) return false;
    auto item = store->find(product);
    if (item == store->end() || !item->is_object()) return false;
    auto currency = item->find("currency");
    return currency != item->end() && *currency == "iap";
}

}  // namespace Kestrix::Server::SandboxStore
