// The update check of "Проверить обновления" and of the automatic run, against the stand-in
// vendor server: which messages each list gives, the installer's download into the user's
// temporary folder and its start only after the trainer has closed.
#include "Shell.h"
#include "UpdateRig.h"
#include "TestSupport.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <sys/stat.h>

using namespace update_rig;

namespace {

// Records the order of the main window's close and the installer's start.
class CloseWatch : public QObject {
public:
    QStringList *events;
    explicit CloseWatch(QStringList *log) : events(log) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            *events << QStringLiteral("close");
        return false;
    }
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rig.dir.isEmpty());
        ResetApplicationTerminating();
        rig.SetMode(QStringLiteral("normal"));
        rig.ClearLog();
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        Form9 = new TForm9(form.get());
        settings = form->SettingsFile();
        QDir().mkpath(form->DataDir());
        QDir().mkpath(UserTempFolder());
        InstallRig(rig, settings);
        form->UpdateWaitMs = [] { return 0; };
        form->StartInstaller = [this](const QString &installer) { events << QStringLiteral("start ") + installer; };
        watch = std::make_unique<CloseWatch>(&events);
        form->installEventFilter(watch.get());
    }
    void TearDown() override
    {
        rig.SetMode(QStringLiteral("normal"));
        form->removeEventFilter(watch.get());
        delete Form9;
        Form9 = nullptr;
        Form1 = nullptr;
        form.reset();
        ResetApplicationTerminating();
    }

    void ServeList(const QByteArray &content)
    {
        WriteFileBytes(rig.Www() + kListUrlPath.mid(1), content);
    }
    void ServeInstaller(const QByteArray &content)
    {
        WriteFileBytes(rig.Www() + kInstallerUrlPath.mid(1), content);
    }
    QString Installer() const { return UserTempFolder() + kInstallerName; }
    // Files of the temporary folder (the list must be gone, no partial download may stay).
    QStringList TempFiles() const
    {
        return QDir(UserTempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Runs the check as the button (manual) or as the start does (automatic).
    void Run(bool automatic)
    {
        form->AutoVerUpdate = automatic;
        form->SpeedButton19Click();
        EXPECT_FALSE(form->AutoVerUpdate) << "the automatic flag is cleared on every way out";
    }

    NetRig rig;
    ScratchEnvironment env;
    PerAccountMode perAccount{env.root()}; // only there does the check download and start an installer
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<CloseWatch> watch;
    QString settings;
    QStringList events;
};

TEST_F(UpdateCheckTest, MessagesForEachListAndAnswer)
{
    const QByteArray installer = StandInInstaller();
    struct Case {
        const char *name;
        bool automatic;
        QByteArray list;        // empty: none served (404)
        const char *define;     // DefineUpdate, nullptr: not set
        std::function<void()> arrange;
        std::vector<MsgResult> answers;
        std::vector<int> messages;
        bool installerLeft;     // the complete installer is in the temporary folder afterwards
        bool started;           // the window closed and the installer was started
    };
    const auto none = [] {};
    const auto noServer = [&] {
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host(NetRig::ClosedPort()));
    };
    const Case cases[] = {
        {"9, no DefineUpdate, manual", false, "OrvikOGE\r\n9\r\n", nullptr, none, {}, {3}, false, false},
        {"9, no DefineUpdate, automatic", true, "OrvikOGE\r\n9\r\n", nullptr, none, {}, {}, false, false},
        {"11 with DefineUpdate 11, manual", false, "OrvikOGE\r\n11\r\n", "11", none, {}, {3}, false, false},
        {"11 with DefineUpdate 11, automatic", true, "OrvikOGE\n11\n", "11", none, {}, {}, false, false},
        {"one-line list, manual", false, "OrvikOGE\r\n", nullptr, none, {}, {6}, false, false},
        {"one-line list, automatic", true, "OrvikOGE\r\n", nullptr, none, {}, {6}, false, false},
        {"trailing blank, manual", false, "OrvikOGE\r\n12 \r\n", nullptr, none, {}, {6}, false, false},
        {"trailing blank, automatic", true, "OrvikOGE\r\n12 \r\n", nullptr, none, {}, {6}, false, false},
        {"no server, manual", false, "OrvikOGE\r\n12\r\n", nullptr, noServer, {}, {1}, false, false},
        {"no server, automatic", true, "OrvikOGE\r\n12\r\n", nullptr, noServer, {}, {}, false, false},
        {"list unreachable, manual", false, QByteArray(), nullptr, none, {}, {2}, false, false},
        {"list unreachable, automatic", true, QByteArray(), nullptr, none, {}, {}, false, false},
        {"server answers 500, manual", false, "OrvikOGE\r\n12\r\n", nullptr,
         [&] { rig.SetMode(QStringLiteral("status 500")); }, {}, {1}, false, false},
        {"newer build, No, manual", false, "OrvikOGE\r\n12\r\n", nullptr, none, {MsgResult::No}, {4}, false, false},
        {"newer build, No, automatic", true, "OrvikOGE\r\n12\r\n", "11", none, {MsgResult::No}, {4}, false, false},
        {"Yes then No, manual", false, "OrvikOGE\r\n12\r\n", nullptr, none, {MsgResult::Yes, MsgResult::No}, {4, 5}, true, false},
        {"Yes then No, automatic", true, "OrvikOGE\r\n12\r\n", nullptr, none, {MsgResult::Yes, MsgResult::No}, {4, 5}, true, false},
        {"Yes to both, manual", false, "OrvikOGE\r\n12\r\n", nullptr, none, {MsgResult::Yes, MsgResult::Yes}, {4, 5}, true, true},
        {"Yes to both, automatic", true, "OrvikOGE\r\n12\r\n", nullptr, none, {MsgResult::Yes, MsgResult::Yes}, {4, 5}, true, true},
        {"installer cut off midway", false, "OrvikOGE\r\n12\r\n", nullptr,
         [&] { rig.SetMode(QStringLiteral("cut 3000")); }, {MsgResult::Yes}, {4, 6}, false, false},
        {"installer cut off midway, automatic", true, "OrvikOGE\r\n12\r\n", nullptr,
         [&] { rig.SetMode(QStringLiteral("cut 3000")); }, {MsgResult::Yes}, {4, 6}, false, false},
        {"installer missing", false, "OrvikOGE\r\n12\r\n", nullptr,
         [&] { QFile::remove(rig.Www() + kInstallerUrlPath.mid(1)); }, {MsgResult::Yes}, {4, 6}, false, false},
        // A body that never ends stops at the size cap of a file (lowered here to a few MB), and
        // the message says so.
        {"endless installer", false, "OrvikOGE\r\n12\r\n", nullptr, [&] {
             form->Http.limits.fileBytes = 4 * 1024 * 1024;
             rig.SetMode(QStringLiteral("endless only ") + kInstallerUrlPath);
         }, {MsgResult::Yes}, {4, 7}, false, false},
        {"endless installer, automatic", true, "OrvikOGE\r\n12\r\n", nullptr, [&] {
             form->Http.limits.fileBytes = 4 * 1024 * 1024;
             rig.SetMode(QStringLiteral("endless only ") + kInstallerUrlPath);
         }, {MsgResult::Yes}, {4, 7}, false, false},
        // A list is read into memory: an endless one is a list that could not be fetched.
        {"endless list, manual", false, "OrvikOGE\r\n12\r\n", nullptr,
         [&] { rig.SetMode(QStringLiteral("endless only ") + kListUrlPath); }, {}, {2}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.SetMode(QStringLiteral("normal"));
        form->Http.limits = {};
        QFile::remove(settings);
        InstallRig(rig, settings);
        if (!c.list.isEmpty())
            ServeList(c.list);
        ServeInstaller(installer);
        if (c.define)
            IniWriteString(settings, QStringLiteral("options"), QStringLiteral("DefineUpdate"), QString::fromLatin1(c.define));
        // An installer of an earlier download must not pass for this one.
        QFile::remove(Installer());
        WriteFileBytes(Installer(), "an earlier installer");
        c.arrange();
        rig.ClearLog();
        boxes.boxes.clear();
        boxes.answers = c.answers;
        events.clear();

        Run(c.automatic);

        EXPECT_EQ(MessageNumbers(boxes.boxes), c.messages) << boxes.texts().toStdString();
        EXPECT_FALSE(QFile::exists(UserTempFolder() + kListName)) << "the saved list is deleted";
        const bool askedForInstaller = c.messages.size() >= 2 && c.messages[0] == 4;
        EXPECT_EQ(CountRequests(rig, kInstallerUrlPath), askedForInstaller ? 1 : 0);
        if (c.installerLeft) {
            EXPECT_EQ(ReadFileBytes(Installer()), installer);
        } else if (askedForInstaller) {
            EXPECT_FALSE(QFile::exists(Installer())) << "no partial or earlier installer is left to start";
        }
        // Only the installer (when one is there) stays: no list, no partial download.
        QStringList expectedFiles;
        if (QFile::exists(Installer()))
            expectedFiles << kInstallerName;
        EXPECT_EQ(TempFiles(), expectedFiles);
        EXPECT_FALSE(Form9->isVisible()) << "the wait window is closed";
        if (c.started)
            EXPECT_EQ(events, QStringList({QStringLiteral("close"), QStringLiteral("start ") + Installer()}));
        else
            EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(',')).toStdString();
    }
}

// A data folder shared by the machine's accounts: the automatic check does not run, and the
// button only tells that a new build exists; no installer is downloaded or started.
TEST_F(UpdateCheckTest, OnASharedDataFolderTheCheckOnlyTells)
{
    ServeList("OrvikOGE\r\n12\r\n");
    ServeInstaller(StandInInstaller());
    const EnvOverride shared("ALLUSERSPROFILE", env.root()); // the same data folder, shared now
    boxes.answers = {MsgResult::Yes, MsgResult::Yes};

    Run(true);
    EXPECT_TRUE(rig.Requests().empty());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    Run(false);
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Вышло обновление"))) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("администратор"))) << boxes.texts().toStdString();
    EXPECT_EQ(CountRequests(rig, kListUrlPath), 1);
    EXPECT_EQ(CountRequests(rig, kInstallerUrlPath), 0);
    EXPECT_FALSE(QFile::exists(Installer()));
    EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(',')).toStdString();
}

TEST_F(UpdateCheckTest, WaitWindowShowsTheDownloadsBytesAndClosesAfterIt)
{
    ServeList("OrvikOGE\r\n12\r\n");
    ServeInstaller(StandInInstaller(120000));
    rig.SetMode(QStringLiteral("slow 80000"));
    boxes.answers = {MsgResult::Yes, MsgResult::No};

    bool shown = false;
    QString caption, label;
    int bestPerMille = -1;
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!Form9->isVisible())
            return;
        shown = true;
        caption = Form9->windowTitle();
        label = Form9->Label1->text();
        if (Form9->ProgressBar1->maximum() > 0)
            bestPerMille = std::max(bestPerMille, Form9->ProgressBar1->value() * 1000 / Form9->ProgressBar1->maximum());
    });
    probe.start();
    Run(false);
    probe.stop();

    EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({4, 5}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, QStringLiteral("Пожалуйста, подождите. Идёт загрузка обновления..."));
    EXPECT_EQ(label, QStringLiteral("Загрузка модуля обновления"));
    EXPECT_GT(bestPerMille, 100) << "the bar follows the bytes";
    EXPECT_FALSE(Form9->isVisible());
    EXPECT_EQ(Form9->size(), QSize(420, 72));
}

// A download that drips: the wait window's close and Escape in it cancel it at once, and nothing
// of it stays.
TEST_F(UpdateCheckTest, ClosingTheWaitWindowCancelsTheDownload)
{
    ServeList("OrvikOGE\r\n12\r\n");
    ServeInstaller(StandInInstaller(4 * 1024 * 1024));
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"the window manager's close", [] { QCoreApplication::postEvent(Form9, new QCloseEvent); }},
        {"Escape", [] { QTest::keyClick(Form9, Qt::Key_Escape); }},
    };
    for (const auto &[name, closeIt] : ways) {
        SCOPED_TRACE(name);
        rig.SetMode(QStringLiteral("slow 1100"));
        boxes.boxes.clear();
        boxes.answers = {MsgResult::Yes};
        events.clear();
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            if (Form9->isVisible())
                closeIt();
            else
                later.start(100);
        });
        later.start(1500);
        QElapsedTimer clock;
        clock.start();
        Run(false);
        EXPECT_LT(clock.elapsed(), 20000) << "the drip would take an hour";
        EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({4, 9})) << boxes.texts().toStdString();
        EXPECT_EQ(TempFiles(), QStringList()) << "no partial download is left";
        EXPECT_FALSE(Form9->isVisible());
        EXPECT_TRUE(events.isEmpty());
    }
}

TEST_F(UpdateCheckTest, NoStartWhenTheWindowStaysOpen)
{
    // During a test run the student is asked before the window closes; "No" keeps it open, and
    // then nothing is started.
    ServeList("OrvikOGE\r\n12\r\n");
    ServeInstaller(StandInInstaller());
    form->Exam.StartTest = true;
    boxes.answers = {MsgResult::Yes, MsgResult::Yes, MsgResult::No};
    Run(false);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].title, QStringLiteral("Подтверждение выхода из программы"));
    EXPECT_EQ(events, QStringList{QStringLiteral("close")});
    EXPECT_TRUE(QFile::exists(Installer()));
}

TEST_F(UpdateCheckTest, YesToBothStartsTheStandInInstallerOnceWithoutArguments)
{
    ServeList("OrvikOGE\r\n12\r\n");
    ServeInstaller(StandInInstaller());
    form->StartInstaller = nullptr; // the real start: the shell's open of a program
    boxes.answers = {MsgResult::Yes, MsgResult::Yes};
    Run(false);

    EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({4, 5}));
    EXPECT_EQ(events, QStringList{QStringLiteral("close")}) << "the trainer has closed";
    const QString mark = UserTempFolder() + QStringLiteral("installer-mark");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mark); }, 5000));
    QTest::qWait(300); // a second start would have written by now
    EXPECT_EQ(ReadFileBytes(mark), QByteArray("started 0\n"));
    // Executable for its owner alone.
    EXPECT_EQ(QFileInfo(Installer()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(UpdateCheckTest, AnInstallerReplacedBeforeItsStartIsReported)
{
    ServeList("OrvikOGE\r\n12\r\n");
    ServeInstaller(StandInInstaller());
    form->StartInstaller = nullptr; // the real start
    const QString elsewhere = UserTempFolder() + QStringLiteral("elsewhere.sh");
    WriteFileBytes(elsewhere, StandInInstaller(10));
    // Between the download and the start, the installer becomes a link, a folder, a pipe or
    // another program.
    const std::pair<const char *, std::function<bool()>> replacements[] = {
        {"content", [&] { return WriteFileBytes(Installer(), StandInInstaller(10) + "echo another program\n"), true; }},
        {"link", [&] { return QFile::remove(Installer()) && QFile::link(elsewhere, Installer()); }},
        {"folder", [&] { return QFile::remove(Installer()) && QDir().mkdir(Installer()); }},
        {"pipe", [&] { return QFile::remove(Installer()) && ::mkfifo(QFile::encodeName(Installer()).constData(), 0600) == 0; }},
    };
    for (const auto &[name, replace] : replacements) {
        SCOPED_TRACE(name);
        boxes.boxes.clear();
        events.clear();
        QFileInfo info(Installer());
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(Installer());
        else
            QFile::remove(Installer());
        bool replaced = false;
        // The second question's answer is the moment to replace it.
        boxes.answers = {MsgResult::Yes, MsgResult::Yes};
        boxes.onShow = [&](const MessageBoxRequest &box) {
            if (box.text == Message(5).text)
                replaced = replace();
        };
        Run(false);
        boxes.onShow = nullptr;
        EXPECT_TRUE(replaced);
        EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({4, 5, 8})) << boxes.texts().toStdString();
        EXPECT_EQ(events, QStringList{QStringLiteral("close")}) << "the trainer closes all the same";
        QTest::qWait(200);
        EXPECT_FALSE(QFile::exists(UserTempFolder() + QStringLiteral("installer-mark")));
    }
}

TEST_F(UpdateCheckTest, ProgramStartRefusesALinkAndAFolder)
{
    const QString target = UserTempFolder() + QStringLiteral("target.sh");
    WriteFileBytes(target, StandInInstaller(10));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    const QString link = UserTempFolder() + QStringLiteral("link.exe");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_THROW(shell::OpenProgram(link), shell::ShellError);
    EXPECT_THROW(shell::OpenProgram(UserTempFolder()), shell::ShellError);
    EXPECT_THROW(shell::OpenProgram(UserTempFolder() + QStringLiteral("missing.exe")), shell::ShellError);
    // Nothing was made executable through the link.
    EXPECT_FALSE(QFileInfo(target).permissions() & QFile::ExeOwner);
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(UserTempFolder() + QStringLiteral("installer-mark")));
}

} // namespace
