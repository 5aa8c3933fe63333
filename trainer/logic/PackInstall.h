#pragma once
// Turning a downloaded variant archive into a stored archive of the pack store.
#include <QString>
#include <QStringList>

// The members of a stored archive, in their order.
const QStringList &StoredArchiveMembers();

// Makes the folder root + levels (root made when missing) one level at a time, each made or
// opened without following a link, so that nothing below root is created through a link that
// another account planted. Returns the folder's path. Throws OrvikError, with a message for
// the user, when a link or a file stands at any level or a level cannot be made.
QString CreateFolderWithoutLinks(const QString &root, const QStringList &levels);

// Installs the downloaded archive into the stored archive through the working folder (made
// beside the downloaded file, never through a link): unpacks the members above there, writes
// the stored archive anew with them (deflate 9, no folder names), removes the whole working
// folder (links in it removed as links), gives every user full access to the stored archive
// and deletes the downloaded file. Other members of the download are never written.
// Throws ArchiveError when the download cannot be read, holds an unsafe member name, lacks a
// required member (all but the tapescript) or the stored archive cannot be written, and
// OrvikError when a link or a file stands at the working folder's place; then the stored
// archive was not made, the working folder this call made or opened is removed, and the
// downloaded file is deleted.
void InstallVariantArchive(const QString &downloaded, const QString &stored, const QString &workDir);
