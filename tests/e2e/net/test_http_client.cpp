// The HTTP client against the stand-in vendor server and tinyproxy on loopback.
#include "HttpClient.h"
#include "RequestWait.h"
#include "RigNet.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using net::HttpClient;
using net::NetError;
using Kind = NetError::Kind;

namespace {

// Each test drives the HttpClient member over HTTPS against a rig server whose behaviour is chosen
// by a mode string. A test places bodies under the rig's web root, sets the mode, sends a request,
// and then judges the result by the returned body, the NetError caught through FailureOf, or the
// server's own request log. The mode and the log live in the rig rather than in the client, so
// SetUp resets both and TearDown restores the normal mode. The client must be given the rig's CA
// file before its first request, or the handshake fails.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without a rig directory
        // no request is attempted.
        ASSERT_FALSE(rig.dir.isEmpty());
        rig.SetMode(QStringLiteral("normal"));
        rig.ClearLog();
        client.extraCaFile = rig.CaFile();
    }
    // Runs even when an assertion ended the test early, so a mode such as "stall" does not stay in
    // force on the server.
    void TearDown() override { rig.SetMode(QStringLiteral("normal")); }

    // Port 0 stands for the rig's main port; the failure cases pass another port to reach a
    // listener with a different certificate or a port where nothing answers.
    QString Url(const QString &path, int port = 0) const
    {
        return QStringLiteral("https://") + rig.Host(port ? port : rig.Port()) + path;
    }
    // The kind of NetError a GET throws (Other when it does not throw at all).
    static Kind FailureOf(const std::function<void()> &request, QString *message = nullptr)
    {
        // Only NetError is caught here; an exception of another type passes through to GoogleTest
        // and fails the test. Since Kind::Other also means that nothing was thrown, a caller
        // expecting a real Other error must check the message or the server log as well.
        try {
            request();
        } catch (const NetError &e) {
            // The message is written only on a throw, so a string that was empty before the call
            // and is still empty after it shows that the request succeeded.
            if (message)
                *message = e.message();
            return e.kind();
        }
        return Kind::Other;
    }

    // A message in Russian: past the host names, ports and the word HTTP it names, no Latin
    // word (libcurl's own English texts are not passed on), and the result code, if any, as
    // "код ошибки сети N".
    static bool IsRussianText(QString message)
    {
        // Names are cut out before the Latin search, because a host such as site.example would
        // otherwise count as a foreign word.
        static const QRegularExpression names(QStringLiteral("[A-Za-z0-9.-]+\\.[A-Za-z]+|localhost|HTTP"));
        message.remove(names);
        // Two adjacent letters are needed for a match, so a single Latin letter is tolerated.
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        // Ё and ё are listed by themselves because they lie outside the ranges А-Я and а-я in
        // Unicode. Requiring three Cyrillic letters in a row also makes an empty message fail.
        static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]{3,}"));
        return !latinWord.match(message).hasMatch() && cyrillic.match(message).hasMatch();
    }

    NetRig rig;
    // GoogleTest builds a new fixture object for each test, so headers, proxy, limits and
    // time-outs changed in one test do not reach the next.
    HttpClient client;
};

TEST_F(HttpClientTest, GetPostAndHeaderFieldsReachTheServer)
{
    WriteFileBytes(rig.Www() + QStringLiteral("dir/file.txt"), "payload");
    // Assigning the list replaces the fields as a whole; they then go out with each of the
    // requests below.
    client.headers = {{"User-Agent", "Test agent"}, {"Accept-Language", "ru"}};
    EXPECT_EQ(client.Get(Url(QStringLiteral("/"))), QByteArray("OK"));
    EXPECT_EQ(client.Get(Url(QStringLiteral("/dir/file.txt"))), QByteArray("payload"));
    WriteFileBytes(rig.Www() + QStringLiteral("form.php"), "ответ");
    // The login holds a space, an ampersand and an equals sign, which are separators in a form
    // body. Sent unencoded, "Иванов & сын=1" would fall apart into two fields, and the comparison
    // with the logged form below would fail.
    EXPECT_EQ(client.PostForm(Url(QStringLiteral("/form.php")),
                              {{QStringLiteral("TypeRequest"), QStringLiteral("GetList")},
                               {QStringLiteral("RegLogin"), QStringLiteral("Иванов & сын=1")}}),
              QStringLiteral("ответ"));

    // The log holds requests in the order they were sent, and the fatal size check keeps the
    // indexing below in range.
    const auto log = rig.Requests();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0][QStringLiteral("method")].toString(), QStringLiteral("GET"));
    EXPECT_EQ(log[1][QStringLiteral("path")].toString(), QStringLiteral("/dir/file.txt"));
    const QJsonObject headers = log[1][QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("User-Agent")].toString(), QStringLiteral("Test agent"));
    EXPECT_EQ(headers[QStringLiteral("Accept-Language")].toString(), QStringLiteral("ru"));
    EXPECT_EQ(log[2][QStringLiteral("method")].toString(), QStringLiteral("POST"));
    const QJsonObject form = log[2][QStringLiteral("form")].toObject();
    EXPECT_EQ(form[QStringLiteral("TypeRequest")].toString(), QStringLiteral("GetList"));
    EXPECT_EQ(form[QStringLiteral("RegLogin")].toString(), QStringLiteral("Иванов & сын=1"));
    // Only the start of the value is compared, so a parameter after the media type would be
    // accepted.
    EXPECT_TRUE(log[2][QStringLiteral("headers")].toObject()[QStringLiteral("Content-Type")].toString().startsWith(
        QStringLiteral("application/x-www-form-urlencoded")));
}

// A header value with a control character would end its line and start a field of its own:
// the request is refused before anything is sent.
TEST_F(HttpClientTest, HeaderFieldsThatWouldBreakTheirLineAreRefusedBeforeSending)
{
    // The NUL case passes its length because a plain char pointer would end at the NUL: 21 bytes
    // of address, the NUL and the X make 23. The tab case is the counterpart, a control character
    // that is allowed inside a value.
    const struct {
        const char *name;
        net::Header field;
        bool sent;
    } cases[] = {
        {"bare CR", {"Referer", "https://site.example/\rX-Injected: yes"}, false},
        {"LF", {"Referer", "https://site.example/\nX-Injected: yes"}, false},
        {"CR LF", {"Referer", "https://site.example/\r\nX-Injected: yes"}, false},
        {"NUL", {"Referer", QByteArray("https://site.example/\0X", 23)}, false},
        {"other control character", {"Referer", "a\x01b"}, false},
        {"DEL", {"Referer", "a\x7f"}, false},
        {"line break in the name", {"X-Name\r\nX-Injected", "yes"}, false},
        {"blank in the name", {"X Name", "yes"}, false},
        {"tab", {"Referer", "https://site.example/\tx"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.ClearLog();
        // A valid field stands before the tested one, so a refusal is caused by the second field
        // alone.
        client.headers = {{"Accept-Language", "ru"}, c.field};
        QString message;
        const Kind kind = FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }, &message);
        const auto log = rig.Requests();
        if (c.sent) {
            // Kind cannot tell success here, as FailureOf returns Other when nothing is thrown;
            // the empty message does.
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log[0][QStringLiteral("headers")].toObject()[QStringLiteral("Referer")].toString(),
                      QString::fromUtf8(c.field.second));
            continue;
        }
        // This alone would also hold for a request that succeeded, so the message prefix and the
        // empty log below are what prove the refusal.
        EXPECT_EQ(kind, Kind::Other);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Запрос к серверу"))) << message.toStdString();
        EXPECT_TRUE(log.isEmpty()) << "nothing reaches the server";
        // Nor does a POST.
        EXPECT_EQ(FailureOf([&] { client.PostForm(Url(QStringLiteral("/")), {}); }), Kind::Other);
        // The log was last cleared at the top of this round, so it covers both the GET and the
        // POST.
        EXPECT_TRUE(rig.Requests().isEmpty());
    }
}

// The same client goes through an empty path, a missing file and the right file. The last request
// succeeding after two failures shows that the setting is applied per request and that an earlier
// failure does not stick.
TEST_F(HttpClientTest, TheTestCaIsTrustedOnlyThroughTheExtraCaFile)
{
    client.extraCaFile.clear();
    EXPECT_EQ(FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }), Kind::Certificate);
    // A CA file that does not exist must end as a certificate error, not as a connection made
    // without the check.
    client.extraCaFile = rig.dir + QStringLiteral("/missing.pem");
    EXPECT_EQ(FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }), Kind::Certificate);
    client.extraCaFile = rig.CaFile();
    EXPECT_EQ(client.Get(Url(QStringLiteral("/"))), QByteArray("OK"));
}

TEST_F(HttpClientTest, FailuresComeBackAsOneErrorTypeWithReadableMessages)
{
    // Shortened so that the "stall" case ends quickly; the time bound at the end of the loop is
    // built from the same 2000 ms.
    client.timeouts.smallRequestMs = 2000;
    struct Case {
        const char *name;
        QString mode;
        int port;
        Kind kind;
        // Stays 0 for failures in which no HTTP status is reported; the redirect reports its own
        // 302.
        int status;
    };
    // The certificate cases leave the server in normal mode and differ only by port, while the
    // others keep the main port and change the mode.
    const Case cases[] = {
        {"no server", QStringLiteral("normal"), NetRig::ClosedPort(), Kind::Connection, 0},
        {"untrusted certificate", QStringLiteral("normal"), rig.PortUntrusted(), Kind::Certificate, 0},
        {"certificate of another host", QStringLiteral("normal"), rig.PortWrongHost(), Kind::Certificate, 0},
        {"redirect", QStringLiteral("redirect"), rig.Port(), Kind::HttpStatus, 302},
        {"status 500", QStringLiteral("status 500"), rig.Port(), Kind::HttpStatus, 500},
        {"dropped connection", QStringLiteral("drop"), rig.Port(), Kind::Connection, 0},
        {"no answer", QStringLiteral("stall"), rig.Port(), Kind::Timeout, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.SetMode(c.mode);
        // Cleared per case so that the search for "/moved" sees only the requests of this one.
        rig.ClearLog();
        QElapsedTimer clock;
        clock.start();
        try {
            client.Get(Url(QStringLiteral("/"), c.port));
            // Reached only if Get returns normally. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const NetError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            EXPECT_EQ(e.status(), c.status);
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_TRUE(IsRussianText(e.message())) << e.message().toStdString();
        }
        // The 2000 ms time-out plus 1500 ms of slack, so 3500 ms bounds each case, including those
        // that should fail at once.
        EXPECT_LT(clock.elapsed(), 2000 + 1500);
        // The redirect is not followed.
        for (const QJsonObject &entry : rig.Requests())
            EXPECT_NE(entry[QStringLiteral("path")].toString(), QStringLiteral("/moved"));
    }
}

TEST_F(HttpClientTest, ProxiesTunnelTheConnectionAndCheckTheLogin)
{
    // Proxies in the environment are never used: an empty proxy host means a direct connection.
    {
        // Both spellings are set because libcurl looks at either for HTTPS. A client that followed
        // them would go to port 9 of loopback instead of the server.
        const EnvOverride lower("https_proxy", QByteArray("http://127.0.0.1:9"));
        const EnvOverride upper("HTTPS_PROXY", QByteArray("http://127.0.0.1:9"));
        EXPECT_EQ(client.Get(Url(QStringLiteral("/"))), QByteArray("OK"));
    }

    client.proxy = {QStringLiteral("127.0.0.1"), rig.ProxyPort("open"), false, {}, {}};
    EXPECT_EQ(client.Get(Url(QStringLiteral("/"))), QByteArray("OK"));
    // The body "OK" would arrive over a direct connection too; the CONNECT line in the proxy's log
    // is what proves the tunnel was used.
    EXPECT_TRUE(rig.ProxyLog("open").contains(QStringLiteral("CONNECT %1 HTTP/1.1").arg(rig.Host())));

    client.proxy = {QStringLiteral("127.0.0.1"), rig.ProxyPort("auth"), true, QStringLiteral("orvik"), rig.ProxyPassword()};
    EXPECT_EQ(client.Get(Url(QStringLiteral("/"))), QByteArray("OK"));
    EXPECT_TRUE(rig.ProxyLog("auth").contains(QStringLiteral("CONNECT %1 HTTP/1.1").arg(rig.Host())));

    QString message;
    // Only the password changes, so the failure is due to the login and not to the proxy's
    // address.
    client.proxy.password = QStringLiteral("wrong");
    EXPECT_EQ(FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }, &message), Kind::ProxyLogin);
    EXPECT_FALSE(message.contains(QStringLiteral("wrong"))) << "the password is never shown";
    EXPECT_TRUE(IsRussianText(message)) << message.toStdString();
    // The proxy still demands a login, and a client that offers none must report the same kind as
    // one with a wrong password.
    client.proxy.basicAuth = false;
    EXPECT_EQ(FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }), Kind::ProxyLogin);

    // An unreachable proxy has a kind of its own, ProxyConnection, where an unreachable server
    // gives Connection.
    client.proxy = {QStringLiteral("127.0.0.1"), NetRig::ClosedPort(), false, {}, {}};
    EXPECT_EQ(FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }, &message), Kind::ProxyConnection);
    EXPECT_TRUE(IsRussianText(message)) << message.toStdString();
    // A proxy setting is a host, never a scheme, a login or a path.
    client.proxy = {QStringLiteral("user:pw@127.0.0.1/x"), rig.ProxyPort("open"), false, {}, {}};
    // The port belongs to the open proxy that worked above, so it is the text of the host that
    // makes this fail.
    EXPECT_EQ(FailureOf([&] { client.Get(Url(QStringLiteral("/"))); }), Kind::ProxyConnection);
}

TEST_F(HttpClientTest, LargeBodiesGoToAFileWithProgressAndNothingIsLeftOnFailure)
{
    QByteArray body(600 * 1024, '\0');
    // The pattern repeats every 251 bytes, a length that does not divide the usual power-of-two
    // buffer sizes, so a lost, doubled or swapped block would show up in the comparison.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 251);
    WriteFileBytes(rig.Www() + QStringLiteral("big.bin"), body);
    // The process id in the directory name keeps test processes running at the same time apart.
    const QString target = QDir::tempPath() + QStringLiteral("/orvik-net-%1/big.bin").arg(QCoreApplication::applicationPid());
    QDir().mkpath(QFileInfo(target).path());

    rig.SetMode(QStringLiteral("slow 2000000"));
    qint64 lastReceived = 0, total = 0;
    int calls = 0;
    // The callback decides whether the transfer goes on: true continues it, false cancels it. The
    // received count may repeat between calls but must not fall.
    client.GetToFile(Url(QStringLiteral("/big.bin")), target, [&](qint64 received, qint64 all) {
        ++calls;
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        total = all;
        return true;
    });
    EXPECT_EQ(ReadFileBytes(target), body);
    // More than one call shows that progress is reported during the transfer and not just at its
    // end.
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(total, body.size());

    // A cancelled download and a failed one leave the earlier file as it was and no other.
    WriteFileBytes(target, "earlier");
    EXPECT_EQ(FailureOf([&] {
                  // The callback returns false at the first report of 100000 bytes or more, well
                  // inside the body of 614400, so the cancel hits a half-finished download.
                  client.GetToFile(Url(QStringLiteral("/big.bin")), target,
                                   [](qint64 received, qint64) { return received < 100000; });
              }),
              Kind::Cancelled);
    rig.SetMode(QStringLiteral("status 500"));
    EXPECT_EQ(FailureOf([&] { client.GetToFile(Url(QStringLiteral("/big.bin")), target); }), Kind::HttpStatus);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("earlier"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be found.
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.bin")});

    // A body that stops arriving ends by the low-speed abort.
    client.timeouts.lowSpeedBytesPerSecond = 50000;
    // Together with the limit above, a transfer that stays under 50000 bytes a second for one
    // second is given up, and this is reported as Timeout.
    client.timeouts.lowSpeedSeconds = 1;
    rig.SetMode(QStringLiteral("slow 2000"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(FailureOf([&] { client.GetToFile(Url(QStringLiteral("/big.bin")), target); }), Kind::Timeout);
    EXPECT_LT(clock.elapsed(), 5000);
    QDir(QFileInfo(target).path()).removeRecursively();
}

TEST_F(HttpClientTest, BodiesAboveTheirCapsAreRefusedAndNothingIsKept)
{
    // The two files differ by a single byte: a body of exactly the cap is accepted and one byte
    // more is refused.
    WriteFileBytes(rig.Www() + QStringLiteral("one-mb.txt"), QByteArray(net::MaxInMemoryBodyBytes, 'a'));
    WriteFileBytes(rig.Www() + QStringLiteral("over.txt"), QByteArray(net::MaxInMemoryBodyBytes + 1, 'a'));
    const QString target = QDir::tempPath() + QStringLiteral("/orvik-cap-%1/file.bin").arg(QCoreApplication::applicationPid());
    QDir().mkpath(QFileInfo(target).path());
    WriteFileBytes(target, "earlier");
    // The program's own caps: far above a real list or installer.
    EXPECT_EQ(net::BodyLimits{}.memoryBytes, 1024 * 1024);
    // A fresh BodyLimits is examined, so these checks concern the defaults and not the client's
    // own limits, which the next line lowers.
    EXPECT_EQ(net::BodyLimits{}.fileBytes, 512LL * 1024 * 1024);
    // Lowered to 3 MB so that the endless download reaches its cap soon.
    client.limits.fileBytes = 3 * 1024 * 1024;

    // In memory: up to the cap of the program, announced or not.
    EXPECT_EQ(client.Get(Url(QStringLiteral("/one-mb.txt"))).size(), net::MaxInMemoryBodyBytes);
    struct Case {
        const char *name;
        QString mode;
        // Each request is kept as a callable and runs only inside FailureOf, after the mode of its
        // case has been set.
        std::function<void()> request;
    };
    const Case cases[] = {
        {"announced length over the memory cap", QStringLiteral("normal"),
         [&] { client.Get(Url(QStringLiteral("/over.txt"))); }},
        {"endless body into memory", QStringLiteral("endless"), [&] { client.Get(Url(QStringLiteral("/"))); }},
        {"endless form answer", QStringLiteral("endless"),
         [&] { client.PostForm(Url(QStringLiteral("/auto.php")), {{QStringLiteral("a"), QStringLiteral("b")}}); }},
        {"endless body into a file", QStringLiteral("endless"),
         [&] { client.GetToFile(Url(QStringLiteral("/file.bin")), target); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.SetMode(c.mode);
        QString message;
        EXPECT_EQ(FailureOf(c.request, &message), Kind::TooLarge) << message.toStdString();
        // The text must state a size in megabytes, which tells the user why the body was refused.
        EXPECT_TRUE(message.contains(QStringLiteral("МБ"))) << message.toStdString();
    }
    // The file keeps what it held, and nothing else is left beside it.
    EXPECT_EQ(ReadFileBytes(target), QByteArray("earlier"));
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.bin")});
    QDir(QFileInfo(target).path()).removeRecursively();
}

TEST_F(HttpClientTest, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    WriteFileBytes(rig.Www() + QStringLiteral("a.bin"), "new body");
    const QString dir = QDir::tempPath() + QStringLiteral("/orvik-link-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir + QStringLiteral("/elsewhere"));
    WriteFileBytes(dir + QStringLiteral("/elsewhere/victim"), "victim");
    // Fatal, because without the link the checks below would pass on an ordinary file and prove
    // nothing.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/elsewhere/victim"), dir + QStringLiteral("/a.bin")));
    client.GetToFile(Url(QStringLiteral("/a.bin")), dir + QStringLiteral("/a.bin"));
    EXPECT_EQ(ReadFileBytes(dir + QStringLiteral("/elsewhere/victim")), QByteArray("victim"));
    // isSymLink looks at the entry itself, so this shows that the link was replaced by a regular
    // file.
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/a.bin")).isSymLink());
    EXPECT_EQ(ReadFileBytes(dir + QStringLiteral("/a.bin")), QByteArray("new body"));
    QDir(dir).removeRecursively();
}

TEST_F(HttpClientTest, ABodyTricklingAboveTheLowSpeedLimitEndsAtTheDeadline)
{
    const QString target = QDir::tempPath() + QStringLiteral("/orvik-drip-%1/file.bin").arg(QCoreApplication::applicationPid());
    QDir().mkpath(QFileInfo(target).path());
    // 1,100 bytes a second stays above the low-speed limit of 1,024 for ever.
    client.timeouts.largeRequestMs = 2500;
    // By the 2500 ms deadline only about 2750 bytes have come in, far below any size cap, so the
    // total time limit is what has to end the transfer.
    rig.SetMode(QStringLiteral("endless 1100"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(FailureOf([&] { client.GetToFile(Url(QStringLiteral("/file.bin")), target); }), Kind::Timeout);
    EXPECT_LT(clock.elapsed(), 2500 + 2500);
    // No file stood at the target before, so a failed download must not create one.
    EXPECT_FALSE(QFileInfo::exists(target));
    QDir(QFileInfo(target).path()).removeRecursively();
}

TEST_F(HttpClientTest, TheStudentsCancelStopsTheRunningRequestAndEveryLaterOne)
{
    rig.SetMode(QStringLiteral("endless 2000"));
    // The callback answers false to whatever event it is given, so the cancel in this test comes
    // from the timer below. The object must stay alive over both requests, as the second one
    // relies on its cancelled state.
    net::UserCancel cancel([](QObject *, QEvent *) { return false; });
    // The timer can fire only if events are processed while the request runs, which
    // RunWhileWindowsWait has to provide.
    QTimer::singleShot(500, [&] { cancel.Cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(FailureOf([&] { net::RunWhileWindowsWait([&](const net::CancelFlag *flag) { client.Get(Url(QStringLiteral("/")), net::Transfer::Large, {}, flag); }); }),
              Kind::Cancelled);
    EXPECT_LT(clock.elapsed(), 500 + 2500);
    EXPECT_TRUE(cancel.Cancelled());
    // A later request of the cancelled scope does not start.
    rig.SetMode(QStringLiteral("normal"));
    rig.ClearLog();
    // The server answers normally again, so this request would succeed if it were sent; Cancelled
    // can come only from the flag.
    EXPECT_EQ(FailureOf([&] { net::RunWhileWindowsWait([&](const net::CancelFlag *flag) { client.Get(Url(QStringLiteral("/")), net::Transfer::Small, {}, flag); }); }), Kind::Cancelled);
    EXPECT_TRUE(rig.Requests().isEmpty());
}

} // namespace
