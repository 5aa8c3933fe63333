// The automatic update check at the main window's first showing (on the private sound server,
// so that the showing runs as at a real start) and the about box's switch of it.
#include "About.h"
#include "UpdateRig.h"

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

} // namespace
