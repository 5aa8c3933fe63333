#pragma once
// The stored form of a secret in a settings file: one line of Base64 of the protected bytes.
// Standard C++ only, so that every back end of the protection shares these rules.
#include <optional>
#include <string>
#include <string_view>

namespace protect {

std::string EncodeBase64(std::string_view bytes);
// Standard alphabet, '=' padding optional; anything else (blanks, line breaks, other
// characters) makes the text no valid Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

// Empty for an empty secret, else Base64 of ProtectForMachine(plain). Throws ProtectError
// when the machine's protection is not available.
std::string StoreSecret(const std::string &plain);
// The secret from its stored value: valid Base64 that unprotects gives the plain bytes; valid
// Base64 that does not is the plain bytes themselves (the earlier form); anything else, an empty
// value, and any value while protection cannot run here (ProtectUnavailable), is an empty secret.
std::string ReadStoredSecret(std::string_view stored);

} // namespace protect
