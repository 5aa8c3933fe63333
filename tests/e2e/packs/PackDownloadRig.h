#pragma once
// The download step of the loading window against the stand-in vendor server: the server's
// store of packs 3 and 12 built from our variant sources, one start of the loading window, and
// what the store, the catalogue, the boxes and the server's log show afterwards.
#include "Application.h"
#include "Catalogue.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "Paths.h"
#include "RigNet.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>
#include <memory>


inline const QString Base = QStringLiteral("/OrvikEGEOGE/OGE/");

class PackDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rig.dir.isEmpty());
        ResetApplicationTerminating();
        rig.SetMode(QStringLiteral("normal"));
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        data = form->DataDir();
        QDir().mkpath(data);
        const QString settings = form->SettingsFile();
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host());
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("RegLogin"), QStringLiteral("школа 7&b=1"));
        // The server's store: packs 3 and 12 (and pack 0), all built from our variant sources.
        QDir(rig.Www() + QStringLiteral("OrvikEGEOGE")).removeRecursively();
        const QByteArray archive = ReadFileBytes(QStringLiteral(VARIANT_ARCHIVE));
        ASSERT_FALSE(archive.isEmpty());
        WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack0/0.ovf"), archive);
        for (const char *pack : {"3", "12"})
            for (int k = 1; k <= 5; ++k)
                WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack%1/%2.ovf").arg(QLatin1String(pack)).arg(k),
                               archive);
        SetList("<html><body><list>3,12,</list></body></html>");
    }
    void TearDown() override
    {
        rig.SetMode(QStringLiteral("normal"));
        QDir(rig.Www() + QStringLiteral("OrvikEGEOGE")).removeRecursively();
        Form1 = nullptr;
        form.reset();
    }
    void SetList(const QByteArray &answer) const
    {
        WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/auto.php"), answer);
    }

    // One start: the loading window's tick with the main window's network. `beforeTick` runs
    // once the window is shown, just before the tick.
    void Start(const std::function<void(TForm5 &)> &beforeTick = {})
    {
        rig.ClearLog();
        boxes.boxes.clear();
        form->page0.ComboBox1->clear();
        TForm5 loading(form.get());
        loading.RequestPauseBoundMs = 1;
        if (maxArchiveBytes > 0)
            loading.MaxArchiveBytes = maxArchiveBytes;
        loading.Targets.variantBox = form->page0.ComboBox1;
        loading.Targets.viewButton = form->page0.SpeedButton16;
        loading.Targets.mainWindow = form.get();
        loading.Targets.dataDir = data;
        loading.Network = form->NetworkForLoading();
        if (adjustNetwork)
            adjustNetwork(loading.Network);
        loading.ShowAndStart();
        loading.Timer1->stop(); // the tick runs below, once
        if (beforeTick)
            beforeTick(loading);
        loading.Timer1Timer();
        if (!ApplicationTerminating()) {
            EXPECT_FALSE(loading.isVisible());
        }
    }

    // "GET path" / "POST path" of every request of the last start.
    QStringList Requests() const
    {
        QStringList out;
        for (const QJsonObject &r : rig.Requests())
            out << r[QStringLiteral("method")].toString() + QLatin1Char(' ') + r[QStringLiteral("path")].toString();
        return out;
    }
    static QStringList Gets(const QString &pack, std::initializer_list<int> ks)
    {
        QStringList out;
        for (int k : ks)
            out << QStringLiteral("GET ") + Base + QStringLiteral("Pack%1/%2.ovf").arg(pack).arg(k);
        return out;
    }

    // Every file and folder under the pack store, relative to it.
    QStringList Store() const
    {
        QStringList out;
        const QString root = data + QStringLiteral("Variants/OGE");
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static QStringList StoredPack(const QString &pack, std::initializer_list<int> ks)
    {
        QStringList out{QStringLiteral("Pack") + pack};
        for (int k : ks)
            out << QStringLiteral("Pack%1/%2.ovfp").arg(pack).arg(k);
        return out;
    }
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    QStringList BoxItems() const
    {
        QStringList out;
        for (int i = 0; i < form->page0.ComboBox1->count(); ++i)
            out << form->page0.ComboBox1->itemText(i);
        return out;
    }
    static QStringList PackKeys(const QString &pack)
    {
        QStringList out;
        for (int k = 1; k <= 5; ++k)
            out << QStringLiteral("Вариант %1 Пакет %2").arg(k).arg(pack);
        return out;
    }

    NetRig rig;
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
    QString data;
    qint64 maxArchiveBytes = 0; // 0: the program's own cap
    std::function<void(LoadingNetwork &)> adjustNetwork; // changes the network of the next starts
};
