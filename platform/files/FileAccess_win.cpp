// Windows: the built-in group of all users gets full access in the file's access-control list,
// replacing that group's explicit rights. The group is named by its well-known SID, so the
// system's language does not matter, and no command line carries the path.
#include "FileAccess.h"

#include <windows.h>
#include <aclapi.h>

bool GrantEveryoneFullAccess(const std::filesystem::path &path)
{
    HANDLE file = CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof sid;
    PACL oldAcl = nullptr;
    PACL newAcl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetFileInformationByHandle(file, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        && CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &sidSize)
        && GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldAcl,
                           nullptr, &descriptor)
               == ERROR_SUCCESS) {
        EXPLICIT_ACCESSW access{};
        access.grfAccessPermissions = FILE_ALL_ACCESS;
        access.grfAccessMode = SET_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
        ok = SetEntriesInAclW(1, &access, oldAcl, &newAcl) == ERROR_SUCCESS
             && SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                newAcl, nullptr)
                    == ERROR_SUCCESS;
    }
    if (newAcl)
        LocalFree(newAcl);
    if (descriptor)
        LocalFree(descriptor);
    CloseHandle(file);
    return ok;
}
