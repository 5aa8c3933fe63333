// Linux: the XDG folders stand in for the shell's.
#include "Folders.h"

#include "Trust.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace folders {
namespace {
namespace fs = std::filesystem;

std::string env(const char *name)
{
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // Callers therefore see unset and empty alike.
    const char *value = std::getenv(name);
    return value ? value : "";
}

fs::path home() { return fs::path(QDir::homePath().toStdString()); }

fs::path xdgOr(const char *variable, const fs::path &fallback)
{
    const std::string value = env(variable);
    return value.empty() ? fallback : fs::path(value);
}

// Without trailing separators (a lone "/" stays); `backslashes` takes those off too.
fs::path stripped(std::string text, bool backslashes = true)
{
    // The size check keeps a lone "/", while "/data//" becomes "/data".
    while (text.size() > 1 && (text.back() == '/' || (backslashes && text.back() == '\\')))
        text.pop_back();
    return fs::path(text);
}

fs::path standard(QStandardPaths::StandardLocation location)
{
    return stripped(QStandardPaths::writableLocation(location).toStdString());
}

// A folder of this account that no other account can write.
bool isOwnFolder(const std::string &path)
{
    // stat follows links, so the folder a link leads to is the one judged. A relative path is
    // refused because its meaning would change with the current folder. Mode 0700 or 0755 passes;
    // 0770 fails on the group's write bit.
    struct stat st {};
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

fs::path SpecialFolder(int id)
{
    const fs::path dataHome = xdgOr("XDG_DATA_HOME", home() / ".local/share");
    const fs::path configHome = xdgOr("XDG_CONFIG_HOME", home() / ".config");
    switch (id) {
    case csidl::Desktop:
    case csidl::DesktopDirectory: return standard(QStandardPaths::DesktopLocation);
    case csidl::Programs: return stripped((dataHome / "applications").string());
    case csidl::Personal: return standard(QStandardPaths::DocumentsLocation);
    case csidl::Startup: return stripped((configHome / "autostart").string());
    case csidl::AppData: return stripped(configHome.string());
    case csidl::LocalAppData: return stripped(dataHome.string());
    // Goes through AllUsersProfile so that the machine's setting and the variable count here too.
    // That function must not call back with this identifier, or the two would recurse without end.
    case csidl::CommonAppData: return AllUsersProfile();
    case csidl::Windows: return "/usr";
    case csidl::System: return "/usr/bin";
    case csidl::ProgramFiles: return "/opt";
    default: return {};
    }
}

fs::path AllUsersProfile()
{
    // The administrator's choice in the machine's settings comes first.
    if (fs::path shared = trust::MachineDataFolder(); !shared.empty())
        return shared;
    std::string value = env("ALLUSERSPROFILE");
    if (value.empty())
        value = xdgOr("XDG_DATA_HOME", home() / ".local/share").string();
    // Backslashes stay, since on Linux they are ordinary characters of a name: "/srv/a\/" becomes
    // "/srv/a\", a different folder from "/srv/a".
    return stripped(value, false);
}

fs::path UserTempBase()
{
    const std::string runtime = env("XDG_RUNTIME_DIR");
    // An unset variable arrives as an empty string, which isOwnFolder refuses, so the cache folder
    // is used.
    if (isOwnFolder(runtime))
        return fs::path(QDir::cleanPath(QString::fromStdString(runtime)).toStdString());
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    // cleanPath drops a trailing separator and folds "." and ".." in the text. The folder is not
    // created or checked here, unlike the runtime folder above.
    return fs::path(QDir::cleanPath(base).toStdString());
}

} // namespace folders
