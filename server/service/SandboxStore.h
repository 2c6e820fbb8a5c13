#pragma once
// The sandbox store: receipts for test purchases, signed with the server's receipt key
// (HMAC-SHA-256), and their verification. No money moves; a receipt names the player it
// was issued to, the product, a random transaction id and the time it was issued.
//
// A receipt's text is its claims as compact JSON, a dot, and the signature of that JSON
// as 64 lower-case hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

struct ReceiptClaims {
    std::string player;       // the wire id of the player's AppUser
    std::string product;      // the store item's key, e.g. "1_spin"
    std::string transaction;  // 32 random hexadecimal digits
    int64_t issuedAt = 0;     // Unix seconds
};

namespace SandboxStore {

// Receipts longer than this are refused unread.
inline constexpr size_t MAX_RECEIPT_BYTES = 1024;
// A receipt key given to the server has at least this many characters.
inline constexpr size_t MIN_KEY_CHARS = 32;
// The setting under which a server without a configured key keeps the one it made.
inline constexpr const char* KEY_SETTING = "receipt_key";

// HMAC-SHA-256 of `text` under `key`, as 64 lower-case hexadecimal digits.
std::string HmacSha256Hex(std::string_view key, std::string_view text);

// The key kept in the database; made (256 random bits) and stored on first use.
std::string LoadOrCreateKey(Connection& db);

// A new receipt for `product`, issued to `player` at `now`.
std::string IssueReceipt(std::string_view key, const std::string& player,
                         const std::string& product, int64_t now);

// The claims of a receipt this key signed; none, with the reason, for anything else.
std::optional<ReceiptClaims> Verify(std::string_view key, std::string_view receipt,
                                    std::string* reason);

// True when the store of the current static data sells `product` for real money.
bool SellsProduct(Connection& db, const std::string& product);

}  // namespace SandboxStore
}  // namespace Kestrix::Server
