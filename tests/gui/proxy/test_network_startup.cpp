// First show of the main window: the network settings dialog is pre-filled, the loading window
// runs the connectivity check against the stand-in vendor server and enables the window.
#include "Application.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "ProxySet.h"
#include "RigNet.h"
#include "TestSupport.h"
#include "Tolmira.h"
#include "ui_ProxySet.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(NetworkStartup, PreFillsTheDialogAndChecksTheServer)
{
    const NetRig rig;
    ASSERT_FALSE(rig.dir.isEmpty());
    rig.SetMode(QStringLiteral("normal"));
    rig.ClearLog();
    ResetApplicationTerminating();
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    // An installation with the built-in pack present and no proxy settings at all.
    const QString settings = env.dataFolder() + QStringLiteral("setting.ini");
    WriteFileBytes(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"), "stand-in");
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host());
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("VerUpdate"), QStringLiteral("False"));

    {
        TForm1 form;
        Form1 = &form;
        Form5 = new TForm5(&form);
        Form6 = new TForm6(&form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Pre-filled with a missing ProxyCon counted as "True": address and port are there.
        EXPECT_EQ(Form6->ui->Edit1->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Form6->ui->Edit2->text(), QStringLiteral("3128"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.isEnabled(); }, 10000)) << boxes.texts().toStdString();
        EXPECT_FALSE(ApplicationTerminating()) << boxes.texts().toStdString();
        const QByteArray log = ReadFileBytes(rig.dir + QStringLiteral("/requests.log"));
        EXPECT_TRUE(log.contains("\"path\": \"/\"")) << log.toStdString();
        // The header fields are set for the download step.
        EXPECT_EQ(form.Http.headers.size(), 5);
        // The dialog opens with the proxy off, the pre-filled fields disabled.
        form.SpeedButton4Click();
        EXPECT_FALSE(Form6->ui->CheckBox1->isChecked());
        EXPECT_FALSE(Form6->ui->Edit1->isEnabled());
        EXPECT_EQ(Form6->ui->Edit1->text(), QStringLiteral("127.0.0.1"));
        Form6->close();
        EXPECT_TRUE(form.isEnabled());
        delete Form6;
        Form6 = nullptr;
        delete Form5;
        Form5 = nullptr;
        Form1 = nullptr;
    }
}
