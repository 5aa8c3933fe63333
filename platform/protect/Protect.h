#pragma once
// Protection of a secret for this machine: any program of the machine can read it back, no
// other machine can. AES-256-GCM under a key derived with HKDF-SHA256 from the machine's
// identity (/etc/machine-id; the variable ORVIK_MACHINE_ID_FILE names another file, for tests).
#include <stdexcept>
#include <string>

namespace protect {

class ProtectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Protection cannot run here at all (the machine's identity is missing), so
// nothing can be told about the data.
class ProtectUnavailable : public ProtectError {
public:
    using ProtectError::ProtectError;
};

// Protected bytes: a version byte, the 12-byte nonce, the cipher text and the 16-byte tag.
// Throws ProtectUnavailable when the machine's identity cannot be read.
std::string ProtectForMachine(const std::string &plain);
// The plain bytes; throws ProtectError when the data was not protected on this machine or was
// changed, ProtectUnavailable when the machine's identity cannot be read.
std::string UnprotectForMachine(const std::string &protectedBytes);

} // namespace protect
