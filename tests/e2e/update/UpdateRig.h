#pragma once
// The update check's side of the stand-in vendor server: the list and the installer it serves,
// the messages of the check, and a stand-in installer that leaves a mark when it runs.
#include "Application.h"
#include "DownVarPack.h"
#include "Main.h"
#include "Paths.h"
#include "RigNet.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace update_rig {

inline const QString kListUrlPath = QStringLiteral("/OrvikEGEOGE/Manager_updateOrvikOGEPersonal.lst");
inline const QString kInstallerUrlPath = QStringLiteral("/OrvikEGEOGE/Manager_updateOrvikOGEPersonal.exe");
inline const QString kListName = QStringLiteral("Manager_updateOrvikOGEPersonal.lst");
inline const QString kInstallerName = QStringLiteral("Manager_updateOrvikOGEPersonal.exe");

// The six messages of the check, numbered as the product documents them, and ours: 7 an installer
// larger than allowed, 8 an installer replaced after its download, 9 the download cancelled.
inline MessageBoxRequest Message(int number)
{
    const QString error = QStringLiteral("Ошибка проверки обновлений");
    const QString confirm = QStringLiteral("Подтверждение обновления");
    switch (number) {
    case 1:
        return {error, QStringLiteral("Невозможно подлючиться к серверу для проверки обновлений. Проверьте соединение с интернетом."),
                MsgIcon::Error, MsgButtons::Ok};
    case 2:
        return {error, QStringLiteral("В процессе проверки обновлений возникла ошибка. Сайт недоступен."),
                MsgIcon::Error, MsgButtons::Ok};
    case 3:
        return {QStringLiteral("Проверка обновлений"), QStringLiteral("В настоящий момент обновлений нет."),
                MsgIcon::Information, MsgButtons::Ok};
    case 4:
        return {confirm, QStringLiteral("Вышло обновление программы \"OrvikОГЭ English Персональный\". Выполнить установку обновления?"),
                MsgIcon::Question, MsgButtons::YesNo};
    case 5:
        return {confirm, QStringLiteral("Скачивание обновления завершено. Установить обновление?"),
                MsgIcon::Question, MsgButtons::YesNo};
    case 7:
        return {error, QStringLiteral("В процессе проверки обновлений возникла ошибка: файл обновления больше допустимого. Обновление не установлено."),
                MsgIcon::Error, MsgButtons::Ok};
    case 8:
        return {error, QStringLiteral("В процессе проверки обновлений возникла ошибка: файл обновления подменён. Обновление не установлено."),
                MsgIcon::Error, MsgButtons::Ok};
    case 9:
        return {QStringLiteral("Проверка обновлений"), QStringLiteral("Загрузка обновления отменена."),
                MsgIcon::Information, MsgButtons::Ok};
    default:
        return {error, QStringLiteral("В процессе проверки обновлений возникла ошибка. Проверьте соединение с интернетом."),
                MsgIcon::Error, MsgButtons::Ok};
    }
}

// The message numbers of the boxes shown (0 for a box that is none of the six).
inline std::vector<int> MessageNumbers(const std::vector<MessageBoxRequest> &boxes)
{
    std::vector<int> out;
    for (const MessageBoxRequest &box : boxes) {
        int number = 0;
        for (int n = 1; n <= 9; ++n) {
            const MessageBoxRequest m = Message(n);
            if (box.title == m.title && box.text == m.text && box.icon == m.icon && box.buttons == m.buttons)
                number = n;
        }
        out.push_back(number);
    }
    return out;
}

// A shell script standing in for the installer: each start appends "started" and its argument
// count to "installer-mark" beside itself. Padded so that it is larger than `size`.
inline QByteArray StandInInstaller(int size = 8192)
{
    QByteArray script = "#!/bin/sh\n"
                        "# Stand-in update installer of the tests.\n"
                        "echo \"started $#\" >> \"$(dirname \"$0\")/installer-mark\"\n";
    while (script.size() < size)
        script += "# padding of the stand-in installer, so that its download takes some bytes\n";
    return script;
}

// Points the trainer's settings at the rig's server and clears what an earlier case served.
inline void InstallRig(const NetRig &rig, const QString &settings)
{
    QDir(rig.Www() + QStringLiteral("OrvikEGEOGE")).removeRecursively();
    QDir().mkpath(rig.Www() + QStringLiteral("OrvikEGEOGE"));
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host());
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
}

inline int CountRequests(const NetRig &rig, const QString &path)
{
    int n = 0;
    for (const QJsonObject &r : rig.Requests())
        n += r[QStringLiteral("path")].toString() == path;
    return n;
}

} // namespace update_rig
