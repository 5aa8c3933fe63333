// Takes pictures of the about box and of the update download's wait window for the docs.
// Run on an X display (Xvfb): update_screenshots <output folder>
#include "About.h"
#include "Application.h"
#include "DownVarPack.h"
#include "MessageBox.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("ALLUSERSPROFILE", data.path().toUtf8());
    qputenv("ORVIK_REGISTRY_DIR", (data.path() + QStringLiteral("/registry")).toUtf8());
    OrvikApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    SetMessageBoxHandler([](const MessageBoxRequest &) { return MsgResult::Ok; });

    TForm7 about;
    about.show();
    if (!QTest::qWaitForWindowExposed(&about))
        return 1;
    QTest::qWait(300);
    about.grab().save(QDir(out).filePath(QStringLiteral("about-box.png")));

    TForm9 wait;
    wait.setWindowTitle(QStringLiteral("Пожалуйста, подождите. Идёт загрузка обновления..."));
    wait.Label1->setText(QStringLiteral("Загрузка модуля обновления"));
    wait.ShowCentredOver(nullptr);
    if (!QTest::qWaitForWindowExposed(&wait))
        return 1;
    wait.SetProgress(1700000, 4000000);
    QTest::qWait(300);
    wait.grab().save(QDir(out).filePath(QStringLiteral("update-wait.png")));
    return 0;
}
