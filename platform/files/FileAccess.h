#pragma once
// Access rights of files in the shared data folder.
#include <QString>

// Gives every user of this machine full access to the file: every local account may read it
// and replace it. False when the rights could not be changed (the file stays as it was).
// Starts no process.
bool GrantEveryoneFullAccess(const QString &path);
