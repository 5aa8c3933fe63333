// Windows: the system's data protection (DPAPI) for the local machine.
#include "Protect.h"

#include <windows.h>
#include <wincrypt.h>

namespace protect {
namespace {
// Takes over a blob the system allocated: copies it, then wipes it, since it may hold the plain
// secret, and frees it with LocalFree as DPAPI requires.
std::string takeBlob(DATA_BLOB &blob)
{
    std::string bytes(reinterpret_cast<const char *>(blob.pbData), blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}
} // namespace

std::string ProtectForMachine(const std::string &plain)
{
    // The cast only satisfies the API's type; the input is not written to.
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.data()))};
    DATA_BLOB out{};
    // The machine flag lets any account here read the data back; the other makes the call fail
    // rather than show a prompt.
    if (!CryptProtectData(&in, L"", nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw ProtectError("the system's data protection is not available (error "
                           + std::to_string(GetLastError()) + ")");
    return takeBlob(out);
}

std::string UnprotectForMachine(const std::string &protectedBytes)
{
    DATA_BLOB in{DWORD(protectedBytes.size()),
                 reinterpret_cast<BYTE *>(const_cast<char *>(protectedBytes.data()))};
    DATA_BLOB out{};
    // Empty input is refused without asking the system.
    if (protectedBytes.empty()
        || !CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw ProtectError("the data was not protected on this machine");
    return takeBlob(out);
}

} // namespace protect
