/*
 * Turns a secret into Base64 text and back. Storing protects the bytes first and then encodes
 * them; reading decodes first and then unprotects, and falls back to the decoded bytes when
 * unprotecting raises a plain ProtectError. An empty string passes through in both directions
 * without the protection being called.
 */
#include "StoredSecret.h"

#include "Protect.h"

#include <algorithm>

namespace protect {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digitValue(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string EncodeBase64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // The cast through unsigned char keeps a byte above 0x7F from sign-extending over its
        // neighbours. "M" (0x4D) gives v = 0x4D0000, so digits 19 and 16, then padding: "TQ==".
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (n > 1) v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (n > 2) v |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text)
{
    size_t padding = 0;
    while (padding < 2 && text.size() > padding && text[text.size() - 1 - padding] == '=')
        ++padding;
    const std::string_view digits = text.substr(0, text.size() - padding);
    // Padded text must fill its last group of four, so "TQ==" passes and "TQ=" fails. One digit
    // over a full group carries six bits, too few for a byte.
    if ((padding && text.size() % 4 != 0) || digits.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : digits) {
        const int v = digitValue(c);
        if (v < 0)
            return std::nullopt;
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        // For "TQ" the second digit brings bits to 12: the upper eight give 0x4D and four stay
        // behind. Older bits above these are masked off here.
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string StoreSecret(const std::string &plain)
{
    if (plain.empty())
        return {};
    return EncodeBase64(ProtectForMachine(plain));
}

std::string ReadStoredSecret(std::string_view stored)
{
    if (stored.empty())
        return {};
    std::optional<std::string> bytes = DecodeBase64(stored);
    if (!bytes)
        return {};
    try {
        return UnprotectForMachine(*bytes);
    } catch (const ProtectUnavailable &) {
        return {}; // unreadable here: never taken for the earlier form
    } catch (const ProtectError &) {
        return *bytes; // the earlier form: Base64 of the plain text
    }
}

} // namespace protect
