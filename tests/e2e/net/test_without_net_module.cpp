// Without the network module (its file missing) every request fails with an error that names
// the missing file, never as a connection or proxy failure; nothing is sent and nothing is
// written. The main window says so once, in a box of its own, and never as "no server".
#include "HttpClient.h"
#include "Main.h"
#include "NetBackend.h"
#include "NetSettings.h"
#include "RigNet.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kMissing = QStringLiteral("/nonexistent/orvik/liborvik_net_backend.so");

bool NamesTheModule(const QString &text)
{
    return text.contains(kMissing) && text.contains(QStringLiteral("Не удалось загрузить сетевой модуль"));
}

class WithoutNetModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rig.dir.isEmpty());
        ASSERT_EQ(net::backend::ModulePath(), kMissing);
        rig.SetMode(QStringLiteral("normal"));
        rig.ClearLog();
        proxyTunnels = ProxyTunnels();
    }
    // Tunnels the proxy with a login has been asked for so far.
    qsizetype ProxyTunnels() const { return rig.ProxyLog("auth").count(QStringLiteral("CONNECT ")); }

    qsizetype proxyTunnels = 0;

    NetRig rig;
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(WithoutNetModule, EveryRequestFailsNamingTheModuleAndNothingIsSentOrWritten)
{
    EXPECT_EQ(net::backend::Get(), nullptr);
    EXPECT_TRUE(net::backend::LoadError().contains(kMissing));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("pack.ovfp"));
    {
        QFile existing(target);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    const QString url = QStringLiteral("https://%1/").arg(rig.Host());
    net::HttpClient direct;
    direct.extraCaFile = rig.CaFile();
    net::HttpClient viaProxyWithLogin = direct;
    viaProxyWithLogin.proxy = {QStringLiteral("127.0.0.1"), rig.ProxyPort("auth"), true, QStringLiteral("orvik"),
                               QStringLiteral("wrong")};

    struct Case {
        const char *name;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"GET", [&] { direct.Get(url); }},
        {"GET of a large body", [&] { direct.Get(url, net::Transfer::Large, [](qint64, qint64) { return true; }); }},
        {"GET into a file", [&] { direct.GetToFile(url, target); }},
        {"POST of a form", [&] { direct.PostForm(url, {{QStringLiteral("RegLogin"), QStringLiteral("a")}}); }},
        {"GET through a proxy with a wrong login", [&] { viaProxyWithLogin.Get(url); }},
        {"GET into a file through the proxy", [&] { viaProxyWithLogin.GetToFile(url, target); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.request();
            ADD_FAILURE() << "no error";
        } catch (const net::NetError &e) {
            EXPECT_EQ(e.kind(), net::NetError::Kind::Module) << e.message().toStdString();
            EXPECT_TRUE(NamesTheModule(e.message())) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(rig.Requests().isEmpty());
    EXPECT_EQ(ProxyTunnels(), proxyTunnels);
    // The file that stood at the target is untouched and nothing was left beside it.
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pack.ovfp")});
}

TEST_F(WithoutNetModule, TheMainWindowSaysSoOnceAndNeverAsNoServer)
{
    TForm1 form;
    Form1 = &form;
    QDir().mkpath(form.DataDir());
    const QString settings = form.SettingsFile();
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host());
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
    // A proxy with a login that it would refuse: the module is what is missing, not the login.
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("ProxyCon"), QStringLiteral("True"));
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("ProxyIP"), QStringLiteral("127.0.0.1"));
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("ProxyPort"),
                   QString::number(rig.ProxyPort("auth")));
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("ProxyAuth"), QStringLiteral("True"));
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("ProxyLogin"), QStringLiteral("orvik"));
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("ProxyPassword"),
                   ProtectProxyPassword(QStringLiteral("wrong")));

    EXPECT_FALSE(form.NetChecking());
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Ошибка инициализации"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(NamesTheModule(boxes.boxes[0].text)) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(NamesTheModule(form.NetModuleError()));

    // Said once: the next check (the loading window's, the quiet update check) adds no box.
    EXPECT_FALSE(form.NetChecking());
    form.AutoVerUpdate = true;
    form.UpdateWaitMs = [] { return 0; };
    form.SpeedButton19Click();
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();

    // A student's own update check is answered with the module's message, not "no server".
    form.SpeedButton19Click();
    ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.texts().toStdString();
    EXPECT_TRUE(NamesTheModule(boxes.boxes[1].text)) << boxes.boxes[1].text.toStdString();
    EXPECT_FALSE(boxes.texts().contains(QStringLiteral("Невозможно подлючиться к серверу")));
    EXPECT_TRUE(rig.Requests().isEmpty());
    EXPECT_EQ(ProxyTunnels(), proxyTunnels);
    Form1 = nullptr;
}
