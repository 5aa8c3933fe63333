#pragma once
// The settings that decide where code, certificates and resources come from (VendorHost, CAFile,
// SiteUrl of "install", RootDir and VerUpdate of "options") are taken only from places that no
// other account can change: the machine's settings file first, then setting.ini when only root
// or this account can write it (Trust.h), else the built-in default. The rest of setting.ini is
// read as it is.
#include <QString>

// True when only root or this account can write the settings file (and every folder above it).
bool SettingsFileTrusted(const QString &settingsFile);

// The key's value from the machine's settings, else from `settingsFile` when that is trusted,
// else `def`.
QString TrustedSetting(const QString &settingsFile, const QString &section, const QString &key, const QString &def);

// The data folder is shared by the machine's accounts (ALLUSERSPROFILE, or the machine's settings).
bool MachineWideDataFolder();

// Why the data folder `dataDir` cannot be used (Russian, naming the folder, the level at fault
// and what the administrator can do), or empty when it can: no level is a link, each is owned by
// root or this account, none is writable by others without the sticky bit. A folder that does
// not exist yet is fine as far as it goes.
QString DataFolderRefusal(const QString &dataDir);
