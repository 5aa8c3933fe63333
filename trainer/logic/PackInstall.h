#pragma once
// Turning a downloaded variant archive into a stored archive of the pack store.
#include <QString>
#include <QStringList>

// The members of a stored archive, in their order.
const QStringList &StoredArchiveMembers();

// Installs the downloaded archive into the stored archive through the working folder: unpacks
// it there, writes the stored archive anew with the members above (deflate 9, no folder names),
// deletes those members and the working folder when nothing else is left in it, gives every
// user full access to the stored archive and deletes the downloaded file.
// Throws ArchiveError when the download cannot be read, holds an unsafe member name, lacks a
// required member (all but the tapescript) or the stored archive cannot be written; then the
// stored archive was not made, the members written by this call are deleted again, the working
// folder is removed when empty, and the downloaded file is deleted.
void InstallVariantArchive(const QString &downloaded, const QString &stored, const QString &workDir);
