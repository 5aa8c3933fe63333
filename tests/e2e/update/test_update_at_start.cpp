// The automatic update check at the main window's first showing (on the private sound server,
// so that the showing runs as at a real start) and the about box's switch of it.
#include "About.h"
#include "LoadingWindow.h"
#include "ProxySet.h"
#include "VerSound.h"
#include "viewOGE.h"
#include "TrainerWindows.h"
#include "UpdateRig.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <optional>

using namespace update_rig;

namespace {

class UpdateAtStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rig.dir.isEmpty());
        ResetApplicationTerminating();
        rig.SetMode(QStringLiteral("normal"));
        m_opener.emplace(env.root());
        settings = env.dataFolder() + QStringLiteral("setting.ini");
        QDir().mkpath(env.dataFolder());
        QDir().mkpath(UserTempFolder());
        InstallRig(rig, settings);
        rig.ClearLog();
    }
    void TearDown() override
    {
        rig.SetMode(QStringLiteral("normal"));
        delete Form7;
        Form7 = nullptr;
        Form1 = nullptr;
        form.reset();
        m_opener.reset();
        ResetApplicationTerminating();
    }
    // Creates the main window as the start does and shows it for the first time.
    void Start()
    {
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        Form7 = new TForm7(form.get());
        form->UpdateWaitMs = [] { return 0; };
        form->StartInstaller = [](const QString &) { ADD_FAILURE() << "nothing is started"; };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QStringList Opened(int expected) { return m_opener->Lines(expected); }

    NetRig rig;
    ScratchEnvironment env;
    PerAccountMode perAccount{env.root()}; // only there does the check download and start an installer
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
    QString settings;

private:
    std::optional<LoggingOpener> m_opener; // the desktop opener, first on PATH
};

TEST_F(UpdateAtStartTest, FirstShowingChecksQuietlyOnceAndTheButtonThenSpeaks)
{
    // The list is unreachable at start: the automatic check says nothing.
    Start();
    EXPECT_EQ(CountRequests(rig, kListUrlPath), 1);
    EXPECT_FALSE(form->AutoVerUpdate);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    // A later press of the button is a manual check: 9 is no newer build than the default 10.
    WriteFileBytes(rig.Www() + kListUrlPath.mid(1), "OrvikOGE\r\n9\r\n");
    form->setEnabled(true);
    form->page0.SpeedButton19->click();
    EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({3}));
    EXPECT_EQ(CountRequests(rig, kListUrlPath), 2);

    // A newer build at start is announced also by the automatic check.
    boxes.boxes.clear();
    boxes.answers = {MsgResult::No};
    WriteFileBytes(rig.Www() + kListUrlPath.mid(1), "OrvikOGE\r\n11\r\n");
    delete Form7;
    Form7 = nullptr;
    form.reset();
    Start();
    EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({4}));
    EXPECT_FALSE(form->AutoVerUpdate);
}

TEST_F(UpdateAtStartTest, AboutBoxSwitchIsWrittenAtOnceAndTakesEffectAtTheNextStart)
{
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("VerUpdate"), QStringLiteral("False"));
    Start();
    EXPECT_EQ(rig.Requests().size(), 0) << "no check when VerUpdate is not \"True\"";
    form->setEnabled(true); // as the loading window leaves it

    form->N2Click();
    ASSERT_TRUE(Form7->isVisible());
    EXPECT_EQ(Form7->windowTitle(), QStringLiteral("О программе"));
    EXPECT_FALSE(Form7->CheckBox1->isChecked());
    Form7->CheckBox1->click();
    EXPECT_EQ(IniReadString(settings, QStringLiteral("options"), QStringLiteral("VerUpdate"), QString()),
              QStringLiteral("True"));
    EXPECT_FALSE(form->AutoVerUpdate) << "the value read at start still rules";
    QTest::qWait(200);
    EXPECT_EQ(rig.Requests().size(), 0);
    Form7->CheckBox1->click();
    EXPECT_EQ(IniReadString(settings, QStringLiteral("options"), QStringLiteral("VerUpdate"), QString()),
              QStringLiteral("False"));

    // Showing the box again loads the stored value; loading it writes nothing.
    IniWriteString(settings, QStringLiteral("options"), QStringLiteral("VerUpdate"), QStringLiteral("true"));
    Form7->close();
    form->N2Click();
    EXPECT_FALSE(Form7->CheckBox1->isChecked()) << "only \"True\" exactly ticks it";
    EXPECT_EQ(IniReadString(settings, QStringLiteral("options"), QStringLiteral("VerUpdate"), QString()),
              QStringLiteral("true"));

    // The site and the support address are settings of the installation; a click opens the site.
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("SiteUrl"), QStringLiteral("https://site.example/oge/"));
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("SupportMail"), QStringLiteral("help@site.example"));
    Form7->close();
    form->N2Click();
    EXPECT_EQ(Form7->Label6->text(), QStringLiteral("https://site.example/oge/"));
    EXPECT_EQ(Form7->Label7->text(), QStringLiteral("Техническая поддержка: help@site.example"));
    QTest::mouseClick(Form7->Label6, Qt::LeftButton);
    EXPECT_EQ(Opened(1), QStringList{QStringLiteral("https://site.example/oge/")});
    // Anything but a web address gives the vendor's home page.
    IniWriteString(settings, QStringLiteral("install"), QStringLiteral("SiteUrl"), QStringLiteral("file:///etc/passwd"));
    Form7->Label6Click();
    EXPECT_EQ(Opened(2).value(1), QStringLiteral("https://%1/").arg(rig.Host()));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}

// The program's own start (ShowMainWindowAndStart): the window and the windows it owns as
// main() creates them, the steps run from the event loop.
class ProgramStartTest : public UpdateAtStartTest {
protected:
    void TearDown() override
    {
        // Closed as a student closes it: its closing steps run, and it deletes itself.
        if (started)
            started->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return started.isNull(); }, 5000));
        Form1 = nullptr;
        Form2 = nullptr;
        Form5 = nullptr;
        Form6 = nullptr;
        Form7 = nullptr;
        Form8 = nullptr;
        Form9 = nullptr;
        UpdateAtStartTest::TearDown();
    }
    // The stored pack 0, so that the start also works when the vendor's list fails.
    void StorePack0() const
    {
        WriteFileBytes(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"),
                       ReadFileBytes(QStringLiteral(VARIANT0_ARCHIVE)));
        WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/auto.php"), "<list>,</list>");
    }
    void StartAsTheProgram()
    {
        started = CreateMainWindow();
        started->UpdateWaitMs = [] { return 0; };
        ShowMainWindowAndStart(started);
    }
    QPointer<TForm1> started;
};

TEST_F(ProgramStartTest, AnErrorOfTheCheckAtStartShowsTheErrorBoxAndTheWindowStaysUsable)
{
    StorePack0();
    WriteFileBytes(rig.Www() + kListUrlPath.mid(1), "OrvikOGE\r\n11\r\n");
    // A file where the user's temporary folder belongs: the check cannot keep its list.
    const QString temp = QDir::cleanPath(UserTempFolderPath());
    QDir(temp).removeRecursively();
    WriteFileBytes(temp, "not a folder");
    StartAsTheProgram();
    started->StartInstaller = [](const QString &) { ADD_FAILURE() << "nothing is started"; };

    ASSERT_TRUE(QTest::qWaitFor([&] { return started && started->isEnabled() && Form5 && !Form5->isVisible(); }, 15000))
        << boxes.texts().toStdString();
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Временная папка"))) << boxes.texts().toStdString();
    EXPECT_FALSE(ApplicationTerminating());
    // The rest of the start ran: the variant is listed, the hidden pages and the windows exist.
    EXPECT_EQ(started->page0.ComboBox1->currentText(), QStringLiteral("Вариант 0"));
    EXPECT_NE(Form2, nullptr);
    EXPECT_NE(Form9, nullptr);
    EXPECT_EQ(started->focusWidget(), started->page0.Edit1);
}

TEST_F(ProgramStartTest, AnUpdateAcceptedAtStartEndsTheEventLoop)
{
    StorePack0();
    WriteFileBytes(rig.Www() + kListUrlPath.mid(1), "OrvikOGE\r\n11\r\n");
    WriteFileBytes(rig.Www() + kInstallerUrlPath.mid(1), StandInInstaller());
    boxes.answers = {MsgResult::Yes, MsgResult::Yes};
    QStringList events;
    StartAsTheProgram();
    started->StartInstaller = [&](const QString &installer) { events << QFileInfo(installer).fileName(); };

    // The program's event loop: it must end once the window has closed.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(20000);
    const int result = QCoreApplication::exec();
    EXPECT_FALSE(timedOut) << "the event loop went on after the window closed; " << boxes.texts().toStdString();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(started.isNull()) << "the main window is deleted when it closes";
    EXPECT_EQ(events, QStringList{kInstallerName});
    EXPECT_EQ(MessageNumbers(boxes.boxes), std::vector<int>({4, 5}));
}

} // namespace
