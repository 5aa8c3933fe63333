// Takes a picture of the network settings dialog with the proxy and its login switched on.
// Run on an X display (Xvfb): proxy_dialog_screenshot <output folder>
#include "Application.h"
#include "ProxySet.h"
#include "ui_ProxySet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("ALLUSERSPROFILE", data.path().toUtf8());
    OrvikApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QWidget owner;
    TForm6 dialog(&owner);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    dialog.ui->CheckBox1->click();
    dialog.ui->CheckBox2->click();
    dialog.ui->Edit1->setText(QStringLiteral("proxy.school.local"));
    dialog.ui->Edit2->setText(QStringLiteral("3128"));
    dialog.ui->Edit3->setText(QStringLiteral("teacher"));
    dialog.ui->Edit4->setText(QStringLiteral("секрет42"));
    dialog.ui->Edit1->setFocus();
    QTest::qWait(300);
    return dialog.grab().save(QDir(out).filePath(QStringLiteral("proxy-settings.png"))) ? 0 : 1;
}
