#pragma once
// The trainer as installed by the install rules (a Debian package or `cmake --install`): the
// program in a private folder under the library folder, its read-only resources (cue sounds,
// melodies, help, the built-in pack 0 archive) in the package's share folder. The data folder of
// the account is seeded from there at the first start; what it already holds is never replaced.
#include <QString>
#include <QStringList>

namespace installation {

// The name of the desktop entry and of the icon (reverse DNS), and the class of the main window
// that the entry's StartupWMClass names.
extern const QString kDesktopId;
extern const QString kWindowClass;

// The package's resource folder for a program in `programFolder` (ends with a separator), when
// the program runs from an installation that has one; empty otherwise (a build tree).
QString PackageResourceFolder(const QString &programFolder);

// The resource root (ends with a separator): the setting `RootDir` when the settings file names
// one, else the package's resource folder when there is one, else the data folder.
QString ResourceRoot(const QString &settingsFile, const QString &dataDir, const QString &packageFolder);

// What SeedDataFolder did.
struct SeedResult {
    bool settingsCreated = false;  // setting.ini made with the installation's defaults
    bool pack0Stored = false;      // the pack 0 archive copied into the pack store
    bool catalogueEntries = false; // pack 0's catalogue entries added
    QStringList failures;          // what could not be done, readable
};

// Seeds the data folder `dataDir` from the package's resource folder: creates the folder, a
// settings file with the installation's defaults when there is none, the pack 0 archive when it
// is missing from the pack store, and pack 0's catalogue entries when the catalogue lacks them.
// An existing settings file, archive, catalogue entry or record is never replaced; nothing is
// written through a link standing where a new file goes.
SeedResult SeedDataFolder(const QString &packageFolder, const QString &dataDir);

// At the program's start: names the application so that its windows carry kWindowClass, and
// seeds the data folder when the program runs from an installation.
void StartInstalledProgram();

} // namespace installation
