#pragma once
// The sections and keys of the settings file "setting.ini", and its truth values.
#include <QString>

namespace settings {
// Section "options": what the student sets.
inline const QString Options = QStringLiteral("options");
inline const QString ProxyCon = QStringLiteral("ProxyCon");
inline const QString ProxyIP = QStringLiteral("ProxyIP");
inline const QString ProxyPort = QStringLiteral("ProxyPort");
inline const QString ProxyAuth = QStringLiteral("ProxyAuth");
inline const QString ProxyLogin = QStringLiteral("ProxyLogin");
inline const QString ProxyPassword = QStringLiteral("ProxyPassword");
inline const QString VerUpdate = QStringLiteral("VerUpdate");
inline const QString DefineUpdate = QStringLiteral("DefineUpdate");
inline const QString Music = QStringLiteral("Music");
inline const QString RootDir = QStringLiteral("RootDir");
// The run's time in percent of the standard: 100, 150 or 200 (extended time).
inline const QString ExamTime = QStringLiteral("ExamTime");
// "True" once the student was told that the account's own data folder is readable by others.
inline const QString PrivacyNoticeShown = QStringLiteral("PrivacyNoticeShown");

// Section "install": what the installation sets.
inline const QString Install = QStringLiteral("install");
inline const QString VendorHost = QStringLiteral("VendorHost");
inline const QString CAFile = QStringLiteral("CAFile");
inline const QString SiteUrl = QStringLiteral("SiteUrl");
inline const QString SupportMail = QStringLiteral("SupportMail");
inline const QString RegLogin = QStringLiteral("RegLogin");

inline const QString True = QStringLiteral("True");
inline const QString False = QStringLiteral("False");
} // namespace settings
