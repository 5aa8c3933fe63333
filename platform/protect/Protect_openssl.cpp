// Protect on OpenSSL's libcrypto. The library is loaded at the first secret protected or read,
// not at the program's start; its headers serve only the build.
#include "Protect.h"

#include "SharedLibrary.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace protect {
namespace {

constexpr unsigned char kVersion = 1;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;
// Binds the key to this use, so the same machine identity gives other keys elsewhere.
constexpr char kInfo[] = "OrvikOGE machine-bound secret v1";
constexpr char kSalt[] = "OrvikOGE/ProxyPassword";

// libcrypto's functions, from the library loaded by its stable name.
struct CryptoLibrary {
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex = nullptr;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex = nullptr;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex = nullptr;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
    decltype(&::EVP_PKEY_CTX_add1_hkdf_info) EVP_PKEY_CTX_add1_hkdf_info = nullptr;
    decltype(&::EVP_PKEY_CTX_free) EVP_PKEY_CTX_free = nullptr;
    decltype(&::EVP_PKEY_CTX_new_id) EVP_PKEY_CTX_new_id = nullptr;
    decltype(&::EVP_PKEY_CTX_set1_hkdf_key) EVP_PKEY_CTX_set1_hkdf_key = nullptr;
    decltype(&::EVP_PKEY_CTX_set1_hkdf_salt) EVP_PKEY_CTX_set1_hkdf_salt = nullptr;
    decltype(&::EVP_PKEY_CTX_set_hkdf_md) EVP_PKEY_CTX_set_hkdf_md = nullptr;
    decltype(&::EVP_PKEY_derive) EVP_PKEY_derive = nullptr;
    decltype(&::EVP_PKEY_derive_init) EVP_PKEY_derive_init = nullptr;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
};

// The loaded library; throws ProtectError when it is missing or lacks a function.
const CryptoLibrary &Crypto()
{
    static shlib::SharedLibrary library("libcrypto.so.3");
    static CryptoLibrary crypto;
    const bool loaded = library.Load([](shlib::SharedLibrary &l) {
#define RESOLVE(name) l.Resolve(#name, crypto.name)
        return RESOLVE(EVP_CIPHER_CTX_ctrl)
            && RESOLVE(EVP_CIPHER_CTX_free)
            && RESOLVE(EVP_CIPHER_CTX_new)
            && RESOLVE(EVP_DecryptFinal_ex)
            && RESOLVE(EVP_DecryptInit_ex)
            && RESOLVE(EVP_DecryptUpdate)
            && RESOLVE(EVP_EncryptFinal_ex)
            && RESOLVE(EVP_EncryptInit_ex)
            && RESOLVE(EVP_EncryptUpdate)
            && RESOLVE(EVP_PKEY_CTX_add1_hkdf_info)
            && RESOLVE(EVP_PKEY_CTX_free)
            && RESOLVE(EVP_PKEY_CTX_new_id)
            && RESOLVE(EVP_PKEY_CTX_set1_hkdf_key)
            && RESOLVE(EVP_PKEY_CTX_set1_hkdf_salt)
            && RESOLVE(EVP_PKEY_CTX_set_hkdf_md)
            && RESOLVE(EVP_PKEY_derive)
            && RESOLVE(EVP_PKEY_derive_init)
            && RESOLVE(EVP_aes_256_gcm)
            && RESOLVE(EVP_sha256)
            && RESOLVE(OPENSSL_cleanse)
            && RESOLVE(RAND_bytes);
#undef RESOLVE
    });
    if (!loaded)
        throw ProtectUnavailable("Не удалось загрузить библиотеку шифрования " + library.Name() + ": "
                           + library.Error());
    return crypto;
}

struct KeyBytes {
    // The library is loaded first, so that the destructor's cleansing cannot fail.
    const CryptoLibrary &crypto = Crypto();
    unsigned char bytes[kKeySize] = {};
    ~KeyBytes() { crypto.OPENSSL_cleanse(bytes, sizeof bytes); }
};

std::string MachineIdentity()
{
    const char *over = std::getenv("ORVIK_MACHINE_ID_FILE");
    const std::string path = over && *over ? over : "/etc/machine-id";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    std::string id = text.str();
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
        id.pop_back();
    if (id.empty())
        throw ProtectUnavailable("the machine identity (" + path + ") cannot be read");
    return id;
}

void DeriveKey(KeyBytes &key)
{
    const std::string id = MachineIdentity();
    const CryptoLibrary &crypto = Crypto();
    std::unique_ptr<EVP_PKEY_CTX, decltype(&::EVP_PKEY_CTX_free)> ctx(
        crypto.EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), crypto.EVP_PKEY_CTX_free);
    size_t length = kKeySize;
    if (!ctx || Crypto().EVP_PKEY_derive_init(ctx.get()) <= 0
        || Crypto().EVP_PKEY_CTX_set_hkdf_md(ctx.get(), Crypto().EVP_sha256()) <= 0
        || Crypto().EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), reinterpret_cast<const unsigned char *>(kSalt),
                                       int(sizeof kSalt - 1)) <= 0
        || Crypto().EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char *>(id.data()),
                                      int(id.size())) <= 0
        || Crypto().EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char *>(kInfo),
                                       int(sizeof kInfo - 1)) <= 0
        || Crypto().EVP_PKEY_derive(ctx.get(), key.bytes, &length) <= 0 || length != kKeySize)
        throw ProtectError("key derivation failed");
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)>;

} // namespace

std::string ProtectForMachine(const std::string &plain)
{
    KeyBytes key;
    DeriveKey(key);
    std::string out(1 + kNonceSize + plain.size() + kTagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    bytes[0] = kVersion;
    unsigned char *nonce = bytes + 1;
    unsigned char *cipher = nonce + kNonceSize;
    unsigned char *tag = cipher + plain.size();
    if (Crypto().RAND_bytes(nonce, kNonceSize) != 1)
        throw ProtectError("no random bytes");
    CipherCtx ctx(Crypto().EVP_CIPHER_CTX_new(), Crypto().EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || Crypto().EVP_EncryptInit_ex(ctx.get(), Crypto().EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1
        || Crypto().EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes, 1) != 1 // the version byte is authenticated
        || (!plain.empty()
            && Crypto().EVP_EncryptUpdate(ctx.get(), cipher, &len,
                                 reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size())) != 1)
        || Crypto().EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &len) != 1
        || Crypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        throw ProtectError("encryption failed");
    return out;
}

std::string UnprotectForMachine(const std::string &protectedBytes)
{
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
    CipherCtx ctx(Crypto().EVP_CIPHER_CTX_new(), Crypto().EVP_CIPHER_CTX_free);
    int len = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    const bool ok = ctx && Crypto().EVP_DecryptInit_ex(ctx.get(), Crypto().EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1
        && Crypto().EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes, 1) == 1
        && (cipherSize == 0 || Crypto().EVP_DecryptUpdate(ctx.get(), out, &len, cipher, int(cipherSize)) == 1)
        && Crypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char *>(tag)) == 1
        && Crypto().EVP_DecryptFinal_ex(ctx.get(), out + cipherSize, &len) == 1;
    if (!ok) {
        Crypto().OPENSSL_cleanse(plain.data(), plain.size());
        throw ProtectError("the data was not protected on this machine or was changed");
    }
    return plain;
}

} // namespace protect
