#pragma once
// Deleting a folder tree.
#include <QString>
#include <functional>

// Deletes sDir (given without a trailing separator) with everything below it. Only folders of
// the tree get owner rights where they lack them; a file's own mode is never changed (deleting
// needs only its folder's), so a hard link to a file outside changes nothing there. A symbolic
// link is removed as a link. Names are handled as the bytes they are, valid UTF-8 or not.
// Entries that cannot be deleted stay, and so do the folders above them.
// `onFile` is called with the file's name (without its folder) after every attempt to delete
// a file (the uninstaller's progress list); bytes that are not UTF-8 and control characters
// show as U+FFFD, so each name is one line. Always returns true.
bool MyRemoveDir(const QString &sDir, const std::function<void(const QString &)> &onFile = {});
