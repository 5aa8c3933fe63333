// The user's own temporary folder: where it goes and how a folder is made private to this account.
#include "Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the permission bits together with the set-id and sticky bits, or -1 when nothing stands
// at `path`. It uses lstat, so a link is described by itself and not by what it points to.
int ModeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// The runtime folder when it is this account's own, else the cache folder; the folder is made
// with mode 0700, its missing parents too.
TEST(UserTempFolder, RuntimeFolderElseCacheFolder)
{
    ScratchEnvironment env;
    const QString runtime = env.root() + "/runtime";
    const QString cache = env.root() + "/cache";
    // The cache folder is set from the start, so the first checks show that the runtime folder is
    // preferred even when both are available.
    EnvOverride cacheHome("XDG_CACHE_HOME", cache);

    EXPECT_EQ(UserTempFolderPath(), runtime + "/OrvikOGEPersonal/");
    // Asking for the path only works it out. The folder appears with the call of UserTempFolder
    // below.
    EXPECT_FALSE(QFileInfo::exists(runtime + "/OrvikOGEPersonal"));
    EXPECT_EQ(UserTempFolder(), runtime + "/OrvikOGEPersonal/");
    EXPECT_EQ(ModeOf(runtime + "/OrvikOGEPersonal"), 0700);

    // The value is a function so that a row can prepare its folder when its turn comes, not when
    // the table is built.
    struct Case { const char *name; std::function<QString()> runtimeValue; };
    const Case fallbacks[] = {
        {"not set", [] { return QString(); }},
        {"relative", [] { return QStringLiteral("runtime"); }},
        {"missing", [&] { return env.root() + "/gone"; }},
        {"writable by others", [&] {
             // This folder is absolute, exists and belongs to the account, so its mode alone rules
             // it out. The sticky bit in 01777 does not make it acceptable.
             QDir().mkpath(env.root() + "/shared");
             ::chmod(QFile::encodeName(env.root() + "/shared").constData(), 01777);
             return env.root() + "/shared";
         }},
    };
    for (const Case &c : fallbacks) {
        SCOPED_TRACE(c.name);
        EnvOverride runtimeDir("XDG_RUNTIME_DIR", c.runtimeValue());
        // The folder made in the first round stays, so the later rounds also cover a cache folder
        // that already exists.
        EXPECT_EQ(UserTempFolderPath(), cache + "/OrvikOGEPersonal/");
        EXPECT_EQ(UserTempFolder(), cache + "/OrvikOGEPersonal/");
        EXPECT_EQ(ModeOf(cache + "/OrvikOGEPersonal"), 0700);
    }
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/shared/OrvikOGEPersonal"));
}

// What may stand where the folder goes: repaired when it is this account's, refused otherwise,
// and nothing outside the folder is touched.
TEST(UserTempFolder, WhatStandsInItsPlace)
{
    ScratchEnvironment env;
    const QString folder = env.root() + "/runtime/OrvikOGEPersonal";
    const QString elsewhere = env.root() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // This file stands for data outside the folder. Its contents are compared after every round,
    // including those where a link leads to it.
    WriteFileBytes(elsewhere + "/VariantText.xml", "planted");

    // `plant` puts something at the folder's path, and `usable` tells whether UserTempFolder must
    // then repair it or throw.
    struct Case { const char *name; std::function<void()> plant; bool usable; };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"own folder open to all",
         [&] { QDir().mkpath(folder); ::chmod(QFile::encodeName(folder).constData(), 0777); }, true},
        {"link to another folder", [&] { QFile::link(elsewhere, folder); }, true},
        {"dangling link", [&] { QFile::link(env.root() + "/nowhere", folder); }, true},
        {"a file", [&] { WriteFileBytes(folder, "a file"); }, false},
        {"another account's folder",
         [&] {
             // Only root can give a folder away. For anyone else chown fails, the folder stays the
             // account's own with mode 0777, and the row turns into one that must be repaired.
             // That is why `usable` depends on the user.
             QDir().mkpath(folder);
             WriteFileBytes(folder + "/VariantText.xml", "theirs");
             if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                 ::chmod(QFile::encodeName(folder).constData(), 0777); // without root: stays ours
         },
         ::getuid() != 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: this removes a file or the link itself. If a link were still there,
        // the recursive removal below could empty the folder it points to.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        c.plant();
        if (c.usable) {
            EXPECT_EQ(UserTempFolder(), folder + "/");
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_FALSE(QFileInfo(folder).isSymLink());
            EXPECT_EQ(ModeOf(folder), 0700);
        } else {
            // The mode is taken before the call because a refused item must be left as it was.
            const int mode = ModeOf(folder);
            EXPECT_THROW(UserTempFolder(), TempFolderError);
            try {
                // EXPECT_THROW discards the exception, so a second call is needed to look at its
                // message, which has to name the folder.
                UserTempFolder();
            } catch (const TempFolderError &e) {
                EXPECT_TRUE(e.message().contains(folder)) << e.message().toStdString();
            }
            EXPECT_EQ(ModeOf(folder), mode);
        }
        EXPECT_EQ(ReadFileBytes(elsewhere + "/VariantText.xml"), "planted");
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
}
