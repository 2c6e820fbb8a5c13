/*
 * Draws tokens from the kernel's random source and computes digests through OpenSSL, both turned
 * into text by Hex(). A failure in either throws std::runtime_error, so a caller does not receive
 * a partial result.
 */
#include "server/service/Crypto.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace Kestrix::Server {
namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xAF becomes "a", then "f".
        text.push_back(DIGITS[bytes[i] >> 4]);
        text.push_back(DIGITS[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace

std::string NewToken() {
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked for, so each call continues after those
        // already filled.
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered anything; trying again loses
            // nothing.
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<size_t>(got);
    }
    return Hex(bytes.data(), bytes.size());
}

std::string Sha256Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    // The buffer has room for OpenSSL's largest digest, so only the `size` bytes that were written
    // are converted.
    return Hex(digest.data(), size);
}

}  // namespace Kestrix::Server
