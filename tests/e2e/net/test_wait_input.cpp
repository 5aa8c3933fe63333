// While the connectivity check waits for the server, the user's clicks and keys (sent by
// xdotool to the real X display) start nothing; they are handled once the request has ended.
#include "Application.h"
#include "Main.h"
#include "RigNet.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(WaitInput, NoUserInputIsHandledWhileARequestRuns)
{
    NetRig rig;
    ASSERT_FALSE(rig.dir.isEmpty());
    ResetApplicationTerminating();
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    TForm1 form;
    QDir().mkpath(form.DataDir());
    IniWriteString(form.SettingsFile(), QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host());
    IniWriteString(form.SettingsFile(), QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
    form.Http.timeouts.smallRequestMs = 2500;

    QWidget window;
    window.setGeometry(100, 100, 300, 120);
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Start"), &window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(field);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    QTest::qWait(200);

    // During the wait: a click on the button and three letters typed into the field.
    const QPoint at = button->mapToGlobal(button->rect().center());
    bool sent = false;
    QTimer::singleShot(400, [&] {
        sent = QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")}) == 0;
        sent = sent && QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("abc")}) == 0;
    });
    rig.SetMode(QStringLiteral("stall"));
    const bool reachable = form.NetChecking();
    rig.SetMode(QStringLiteral("normal"));
    EXPECT_FALSE(reachable);
    ASSERT_TRUE(sent);
    EXPECT_EQ(clicks, 0) << "a click was handled while the request ran";
    EXPECT_EQ(field->text(), QString()) << "keys were handled while the request ran";
    // Afterwards they are handled as usual.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 3000));
    EXPECT_TRUE(boxes.boxes.empty());
}
