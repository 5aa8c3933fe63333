#pragma once
// ZIP archives: the variant archives are unpacked into a folder, stored archives are written anew.
#include "Errors.h"

#include <QString>
#include <QStringList>

// Any failure of the archive layer. The message is meant for the user.
class ArchiveError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

// The name under which a member is extracted: the last part of its stored name ('/' and '\'
// both separate folders). Empty for a folder entry ("sub/"). Throws ArchiveError for a name that
// must never be unpacked: empty, absolute ("/x", "\x", "C:x"), or with a ".." part.
QString ArchiveMemberTargetName(const QString &storedName);

// What one extraction may write at most: far above a real variant (ten members of a few MB).
struct ExtractLimits {
    qint64 maxTotalBytes = 256LL * 1024 * 1024;
    int maxMembers = 100;
};

// Unpacks every member of the archive directly into targetDir by its base name, overwriting
// files that are there. targetDir is made when missing; a link (or a file) standing at its
// place refuses the extraction, and every file is made and renamed within the folder itself.
// Nothing is written when the archive cannot be read, any member name
// is unsafe, or its members would write more than the limits allow (their stated sizes are
// summed first; a member that yields more data than it states counts as damaged). A damaged
// member (bad checksum, unreadable data) is not written; the others are, and ArchiveError
// then names the damaged ones. Returns the names written, in archive order; `written`, when
// given, receives each name as soon as its file is in place, also when an error follows.
// `onlyNames`, when not empty, are the only base names written; other members are still
// checked and counted as above, but skipped.
QStringList ExtractArchive(const QString &archivePath, const QString &targetDir,
                           const ExtractLimits &limits = {}, QStringList *written = nullptr,
                           const QStringList &onlyNames = {});

// Writes archivePath anew holding the given files under their base names, deflated at level 9,
// without folder names, with names in the OEM code page and no Unicode flag, and without ZIP64
// records. Files that do not exist are left out.
void CreateArchive(const QString &archivePath, const QStringList &files);
