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

// Modes of what the program makes in the data folder: an account's own data folder is private
// (folders 0700, files 0600); a folder shared by the machine's accounts gets 0755 and 0644.
unsigned FolderMode();
unsigned FileMode();
// Record folders: 0700 in an account's own data folder; 0750 in a shared one, where the group of
// the folder (or the teachers' group of its inherited access list) may read the answers and no
// other account may.
unsigned RecordFolderMode();
// True when a stored archive is made writable by every account (GrantEveryoneFullAccess): in a
// data folder that ALLUSERSPROFILE shares. The machine's shared folder named in its settings keeps
// the folder's rule instead: its packs are root's, and no student may change one.
bool ShareStoredArchives();

// At the start, before anything is written: why the data folder cannot be used (the text of the
// box that closes the program, see DataFolderRefusal), else empty, and then the folder is made
// when missing (an account's own with mode 0700 whatever the umask; never through a link).
QString PrepareDataFolder(const QString &dataDir);

// Once per data folder (remembered as PrivacyNoticeShown of "options"): the text telling that the
// account's own data folder can be read by other accounts, with the command that closes it;
// empty when there is nothing to say.
QString PrivacyNotice(const QString &dataDir);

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
// written through a link standing at any level (folders opened level by level from "/").
SeedResult SeedDataFolder(const QString &packageFolder, const QString &dataDir);

// At the program's start: names the application so that its windows carry kWindowClass, checks
// and prepares the data folder (PrepareDataFolder) and seeds it when the program runs from an
// installation. The refusal's text when the data folder cannot be used (nothing was written),
// else empty.
QString StartInstalledProgram();

} // namespace installation
