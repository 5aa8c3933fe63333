// Protect on OpenSSL's lib
#include "Protect.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace protect {
namespace {

// First byte of the protected data; reading refuses any other value, so a changed layout needs a
// new number.
constexpr unsigned char kVersion = 1;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;
// Binds the key to this use, so the same machine identity gives other keys elsewhere.
constexpr char kInfo[] = "OrvikOGE machine-bound secret v1";
// Not secret, but part of the derivation: changing this or kInfo makes data already protected
// unreadable.
constexpr char kSalt[] = "OrvikOGE/ProxyPassword";

// Wipes the key when it goes out of scope, also when an exception leaves the function.
struct KeyBytes {
    unsigned char bytes[kKeySize] = {};
    ~KeyBytes() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

std::string MachineIdentity()
{
    // A variable that is set but empty counts as unset.
    const char *over = std::getenv("ORVIK_MACHINE_ID_FILE");
    const std::string path = over && *over ? over : "/etc/machine-id";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    std::string id = text.str();
    // The line end is not part of the identity: "abc" and "abc" with a newline must give the same
    // key.
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
        id.pop_back();
    if (id.empty())
        throw ProtectUnavailable("the machine identity (" + path + ") cannot be read");
    return id;
}

// The same identity gives the same key, so the key need not be stored. The sizes minus 1 leave out
// the terminating zero of the two constants.
void DeriveKey(KeyBytes &key)
{
    const std::string id = MachineIdentity();
    std::unique_ptr<EVP_PKEY_CTX, decltype(&::EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), EVP_PKEY_CTX_free);
    // Goes in as the size of the buffer and comes back as the number of bytes written, which is
    // checked below.
    size_t length = kKeySize;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), reinterpret_cast<const unsigned char *>(kSalt),
                                       int(sizeof kSalt - 1)) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char *>(id.data()),
                                      int(id.size())) <= 0
        || EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char *>(kInfo),
                                       int(sizeof kInfo - 1)) <= 0
        || EVP_PKEY_derive(ctx.get(), key.bytes, &length) <= 0 || length != kKeySize)
        throw ProtectError("key derivation failed");
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)>;

} // namespace

std::string ProtectForMachine(const std::string &plain)
{
    KeyBytes key;
    DeriveKey(key);
    // A secret of 5 bytes takes 1 + 12 + 5 + 16 = 34 bytes, with the cipher text at offset 13 and
    // the tag at 18.
    std::string out(1 + kNonceSize + plain.size() + kTagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    bytes[0] = kVersion;
    unsigned char *nonce = bytes + 1;
    unsigned char *cipher = nonce + kNonceSize;
    unsigned char *tag = cipher + plain.size();
    // The key is the same on each call, and GCM breaks down if a nonce repeats under one key, so a
    // fresh random one is drawn here.
    if (RAND_bytes(nonce, kNonceSize) != 1)
        throw ProtectError("no random bytes");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes, 1) != 1 // the version byte is authenticated
        || (!plain.empty()
            && EVP_EncryptUpdate(ctx.get(), cipher, &len,
                                 reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size())) != 1)
        || EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        throw ProtectError("encryption failed");
    return out;
}

std::string UnprotectForMachine(const std::string &protectedBytes)
{
    // At least 29 bytes, the size of an empty secret; this also keeps cipherSize below from
    // wrapping around.
    if (protectedBytes.size() < size_t(1 + kNonceSize + kTagSize)
        || static_cast<unsigned char>(protectedBytes[0]) != kVersion)
        throw ProtectError("not protected data");
    KeyBytes key;
    DeriveKey(key);
    const auto *bytes = reinterpret_cast<const unsigned char *>(protectedBytes.data());
    const unsigned char *nonce = bytes + 1;
    const unsigned char *cipher = nonce + kNonceSize;
    const size_t cipherSize = protectedBytes.size() - 1 - kNonceSize - kTagSize;
    const unsigned char *tag = cipher + cipherSize;
    std::string plain(cipherSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    // Repeats the steps of encryption, version byte included. The tag must be set before the final
    // call, which compares it; until then the decrypted bytes are unverified.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes, 1) == 1
        && (cipherSize == 0 || EVP_DecryptUpdate(ctx.get(), out, &len, cipher, int(cipherSize)) == 1)
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char *>(tag)) == 1
        && EVP_DecryptFinal_ex(ctx.get(), out + cipherSize, &len) == 1;
    if (!ok) {
        // Bytes that failed the check are wiped and do not reach the caller.
        OPENSSL_cleanse(plain.data(), plain.size());
        throw ProtectError("the data was not protected on this machine or was changed");
    }
    return plain;
}

} // namespace protect
