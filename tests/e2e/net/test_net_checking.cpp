// The connectivity check of the main window and the online branch of the loading sequence,
// against the stand-in vendor server and tinyproxy; the windows stay painted while it waits.
#include "Application.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "NetSettings.h"
#include "RigNet.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Counts its paints.
class PaintProbe : public QWidget {
public:
    // Tests read this before and after a wait and use the difference.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // The colour alternates, white on odd paints and gray on even ones, so each repaint
        // changes the picture.
        QPainter(this).fillRect(rect(), paints % 2 ? Qt::white : Qt::gray);
    }
};

// Sets up a main form whose settings file points at the rig's server and CA file. Tests change the
// settings through Install, Option and ProxyOn and then call the form, which has to pick up the
// new values without being rebuilt.
class NetCheckingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rig.dir.isEmpty());
        // The terminating state lies outside the fixture, so it is reset here in case an earlier
        // test left it set.
        ResetApplicationTerminating();
        rig.SetMode(QStringLiteral("normal"));
        rig.ClearLog();
        form = std::make_unique<TForm1>();
        // Form1 only refers to the form that the fixture owns, which is why TearDown clears it
        // before destroying the form.
        Form1 = form.get();
        // The path comes from the form, so the form must exist before Install can write anything.
        settings = form->SettingsFile();
        QDir().mkpath(form->DataDir());
        Install(rig.Host());
    }
    void TearDown() override
    {
        rig.SetMode(QStringLiteral("normal"));
        Form1 = nullptr;
        form.reset();
    }
    // Writes host and CA file together: the rig's certificate is accepted only with its CA file,
    // so a host alone would turn each check into a certificate failure.
    void Install(const QString &host)
    {
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), host);
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
    }
    void Option(const char *key, const QString &value)
    {
        IniWriteString(settings, QStringLiteral("options"), QString::fromLatin1(key), value);
    }
    // Switches the proxy on without touching ProxyAuth, so a test that needs a login has to set
    // that option and the credentials itself.
    void ProxyOn(int port)
    {
        Option("ProxyCon", QStringLiteral("True"));
        Option("ProxyIP", QStringLiteral("127.0.0.1"));
        Option("ProxyPort", QString::number(port));
    }

    NetRig rig;
    ScratchEnvironment env;
    // Records message boxes, which lets the tests require that a failed check stays silent.
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
    QString settings;
};

TEST_F(NetCheckingTest, TrueDirectlyAndThroughTheProxyWithAndWithoutLogin)
{
    // This is a direct connection, as no proxy option has been written yet.
    EXPECT_TRUE(form->NetChecking());
    ASSERT_EQ(rig.Requests().size(), 1);
    EXPECT_EQ(rig.Requests()[0][QStringLiteral("path")].toString(), QStringLiteral("/"));

    ProxyOn(rig.ProxyPort("open"));
    EXPECT_TRUE(form->NetChecking());
    // The check would return true over a direct connection as well, so the proxy's log is needed
    // to show that the tunnel was used.
    EXPECT_TRUE(rig.ProxyLog("open").contains(QStringLiteral("CONNECT %1 HTTP/1.1").arg(rig.Host())));

    ProxyOn(rig.ProxyPort("auth"));
    Option("ProxyAuth", QStringLiteral("True"));
    Option("ProxyLogin", QStringLiteral("orvik"));
    // The setting holds the protected form of the password; the proxy accepts the login only if
    // the form turns it back into the original.
    Option("ProxyPassword", ProtectProxyPassword(rig.ProxyPassword()));
    EXPECT_TRUE(form->NetChecking());
    EXPECT_TRUE(rig.ProxyLog("auth").contains(QStringLiteral("CONNECT %1 HTTP/1.1").arg(rig.Host())));
    // One request for each of the successful checks above: direct, open proxy and proxy with
    // login.
    EXPECT_EQ(rig.Requests().size(), 3);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(NetCheckingTest, FalseForEveryFailureWithinItsTimeOutWhileTheWindowsStayPainted)
{
    // Keeps the "stall" case short; the time bound in the loop is built on this value.
    form->Http.timeouts.smallRequestMs = 2000;
    PaintProbe probe;
    probe.resize(50, 50);
    probe.show();
    // A window that is not yet exposed receives no paint events, so counting before this point
    // would give false failures.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));

    struct Case {
        const char *name;
        // Changes only what its case needs, on top of the working state that the loop restores
        // first.
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no server", [&] { Install(rig.Host(NetRig::ClosedPort())); }},
        {"untrusted certificate", [&] { Install(rig.Host(rig.PortUntrusted())); }},
        {"certificate for another host name", [&] { Install(rig.Host(rig.PortWrongHost())); }},
        {"redirect", [&] { rig.SetMode(QStringLiteral("redirect")); }},
        {"status 500", [&] { rig.SetMode(QStringLiteral("status 500")); }},
        {"dropped connection", [&] { rig.SetMode(QStringLiteral("drop")); }},
        {"no answer", [&] { rig.SetMode(QStringLiteral("stall")); }},
        {"proxy refuses the login", [&] {
             ProxyOn(rig.ProxyPort("auth"));
             Option("ProxyAuth", QStringLiteral("True"));
             Option("ProxyLogin", QStringLiteral("orvik"));
             Option("ProxyPassword", ProtectProxyPassword(QStringLiteral("wrong")));
         }},
        {"proxy asks for a login that is off", [&] { ProxyOn(rig.ProxyPort("auth")); }},
        {"unreachable proxy", [&] { ProxyOn(NetRig::ClosedPort()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Mode and settings persist between cases, so the host, the proxy and its login are all
        // put back before the next case is arranged. Otherwise a proxy left on by one case would
        // be the cause of failure in the next.
        rig.SetMode(QStringLiteral("normal"));
        Install(rig.Host());
        Option("ProxyCon", QStringLiteral("False"));
        Option("ProxyAuth", QStringLiteral("False"));
        c.arrange();

        // A timer of the user-interface thread and a widget that asks to be repainted.
        QElapsedTimer clock, sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(20);
        // restart() returns the milliseconds since the last tick and starts counting anew, so
        // longestGap ends up as the longest time without a tick. update() only requests a paint,
        // which is delivered once events are processed.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            probe.update();
        });
        const int paintsBefore = probe.paints;
        clock.start();
        sinceTick.start();
        ticker.start();
        // The ticks and paints happen inside this call, and only if it keeps processing events
        // while it waits.
        const bool reachable = form->NetChecking();
        ticker.stop();
        EXPECT_FALSE(reachable);
        EXPECT_LT(clock.elapsed(), 2000 + 1500);
        // A case that fails at once leaves too little time to judge. In 500 ms the 20 ms ticker
        // can fire about 25 times, so asking for more than 5 paints leaves ample slack.
        if (clock.elapsed() > 500) {
            EXPECT_LT(longestGap, 250) << "the user-interface thread was blocked";
            // Also covers a wait that lets no tick through at all: longestGap would then still be
            // 0 and pass the check above.
            EXPECT_GT(probe.paints - paintsBefore, 5) << "the window was not repainted";
        }
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}

TEST_F(NetCheckingTest, LoadingSequenceChecksFirstThenSetsTheHeaderFields)
{
    Form5 = new TForm5(form.get());
    Form5->Targets.mainWindow = form.get();
    Form5->Targets.dataDir = form->DataDir();
    Form5->Network = form->NetworkForLoading();
    Form5->RequestPauseBoundMs = 1;
    // The built-in pack is stored and the account holds no pack: the download step asks only
    // for the list.
    WriteFileBytes(form->DataDir() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"), QByteArray("stored"));
    WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/auto.php"), QByteArray("<list>,</list>"));
    // Disabled beforehand, so that finding the form enabled afterwards shows that the loading
    // sequence did it.
    form->setEnabled(false);
    // Called directly instead of through the timer, so the results can be checked as soon as it
    // returns.
    Form5->Timer1Timer();
    // The web root belongs to the rig and not to this test, so the list file is taken away again.
    QFile::remove(rig.Www() + QStringLiteral("OrvikEGEOGE/auto.php"));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(ApplicationTerminating()) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    // The check itself goes out before the header fields are set.
    auto log = rig.Requests();
    // The connectivity check comes first and the request for the list second; the fatal check
    // protects the indexing below.
    ASSERT_EQ(log.size(), 2);
    EXPECT_FALSE(log[0][QStringLiteral("headers")].toObject().contains(QStringLiteral("Accept-Language")));
    EXPECT_EQ(log[1][QStringLiteral("path")].toString(), QStringLiteral("/OrvikEGEOGE/auto.php"));
    EXPECT_EQ(log[1][QStringLiteral("headers")].toObject()[QStringLiteral("Accept-Language")].toString(),
              QStringLiteral("ru,en-us;q=0.7,en;q=0.3"));

    // Every later request carries them.
    (void)form->HttpGet(QStringLiteral("/"));
    // The log is a copy taken at the time of the call, so it has to be fetched again to include
    // the new request.
    log = rig.Requests();
    ASSERT_EQ(log.size(), 3);
    const QJsonObject headers = log[2][QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("User-Agent")].toString(),
              QStringLiteral("Mozilla/5.0 (Windows; U; Windows NT 5.1; ru; rv:1.9.0.10) Gecko/2009042316 Firefox/3.0.10"));
    EXPECT_EQ(headers[QStringLiteral("Accept")].toString(),
              QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    EXPECT_EQ(headers[QStringLiteral("Accept-Language")].toString(), QStringLiteral("ru,en-us;q=0.7,en;q=0.3"));
    EXPECT_EQ(headers[QStringLiteral("Accept-Charset")].toString(), QStringLiteral("utf-8;q=0.7,*;q=0.7"));
    EXPECT_EQ(headers[QStringLiteral("Referer")].toString(), QStringLiteral("https://%1/").arg(rig.Host()));
    delete Form5;
    // Cleared after the delete so that the global does not keep pointing at a destroyed window.
    Form5 = nullptr;
}

// Values of section "install" planted with control characters never add header lines: the
// stand-in server logs every header field it receives.
TEST_F(NetCheckingTest, SettingsWithControlCharactersAddNoHeaderLines)
{
    // The file is written as raw bytes so that the control characters land in it exactly as given.
    const QByteArray install = "[install]\r\nVendorHost=" + rig.Host().toUtf8() + "\r\nCAFile="
                               + rig.CaFile().toUtf8() + "\r\n";
    const QString home = QStringLiteral("https://%1/").arg(rig.Host());
    const struct {
        QByteArray injection;
        // With "\n" the value ends at the site address and the rest becomes a line of its own.
        // With a bare "\r" the value keeps the control character, and the expected Referer is the
        // vendor host's address instead.
        QString referer; // a line break ends the value; a bare CR stays in it
    } cases[] = {
        {"\rX-Injected: yes", home},
        {"\nX-Injected: yes", QStringLiteral("https://site.example/")},
        {"\r\nX-Injected: yes", QStringLiteral("https://site.example/")},
    };
    for (const auto &[injection, referer] : cases) {
        // Percent encoding makes the control character visible in a failure message, for example
        // "%0DX-Injected%3A%20yes".
        SCOPED_TRACE(injection.toPercentEncoding().constData());
        // Rewrites the whole file, so nothing planted by the previous case remains.
        WriteFileBytes(settings, install + "SiteUrl=https://site.example/" + injection + "\r\nRegLogin=login"
                                     + injection + "\r\n");
        // As the loading sequence does: the check, then the header fields.
        ASSERT_TRUE(form->NetChecking());
        form->SetRequestHeaders();
        // Drops the connectivity check from the log, leaving just the GET and the POST that
        // follow.
        rig.ClearLog();
        EXPECT_EQ(form->HttpGet(QStringLiteral("/")), QByteArray("OK"));
        WriteFileBytes(rig.Www() + QStringLiteral("form.php"), "answer");
        // Read back from the settings because the stored value depends on the case: a line feed
        // cuts it to "login", while a bare CR leaves the planted text in it.
        const QString login = IniReadString(settings, QStringLiteral("install"), QStringLiteral("RegLogin"), QString());
        EXPECT_EQ(form->HttpPostForm(QStringLiteral("/form.php"), {{QStringLiteral("RegLogin"), login}}),
                  QStringLiteral("answer"));
        const auto log = rig.Requests();
        ASSERT_EQ(log.size(), 2);
        for (const QJsonObject &entry : log) {
            const QJsonObject headers = entry[QStringLiteral("headers")].toObject();
            // Both names and values are searched, so the text is found whether it became a field
            // of its own or stayed inside another one.
            for (auto it = headers.begin(); it != headers.end(); ++it)
                EXPECT_FALSE(it.key().contains(QStringLiteral("Injected"), Qt::CaseInsensitive)
                             || it.value().toString().contains(QStringLiteral("Injected")))
                    << it.key().toStdString() << ": " << it.value().toString().toStdString();
            EXPECT_EQ(headers[QStringLiteral("Referer")].toString(), referer);
        }
        // The login goes as a form field, encoded, whole.
        EXPECT_EQ(log[1][QStringLiteral("form")].toObject()[QStringLiteral("RegLogin")].toString(), login);
    }
}

TEST_F(NetCheckingTest, LoadingTickWaitsWhileAnotherRequestRuns)
{
    Form5 = new TForm5(form.get());
    Form5->Targets.mainWindow = form.get();
    Form5->Targets.dataDir = form->DataDir();
    Form5->Network = form->NetworkForLoading();
    Form5->RequestPauseBoundMs = 1;
    // Slows the page down so that it is still arriving when the timer below fires.
    rig.SetMode(QStringLiteral("slow 200"));
    WriteFileBytes(rig.Www() + QStringLiteral("page.txt"), QByteArray(300, 'x'));
    // While a slow request runs, the loading tick fires but waits for it.
    form->CheckProxy();
    // Form5 is the context object, so the call is dropped if the window is gone by then. The timer
    // fires during HttpGet, which processes events while it waits.
    QTimer::singleShot(200, Form5, [] { Form5->Timer1->start(0); });
    (void)form->HttpGet(QStringLiteral("/page.txt"));
    // Only the page request may be in the log, although the loading timer was started while it
    // ran.
    EXPECT_EQ(rig.Requests().size(), 1) << "the tick started a second request";
    rig.SetMode(QStringLiteral("normal"));
    // Once it has ended, the tick runs: its check is the next request (the download step
    // follows it).
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.Requests().size() >= 2; }, 5000));
    ASSERT_GE(rig.Requests().size(), 2);
    // The path "/" identifies the connectivity check, which shows that the postponed tick ran the
    // sequence from its beginning.
    EXPECT_EQ(rig.Requests()[1][QStringLiteral("path")].toString(), QStringLiteral("/"));
    delete Form5;
    Form5 = nullptr;
}

} // namespace
