#pragma once
// Shared fixture of the main window tests: a private data folder, a recorder for message
// boxes and a stand-in for xdg-open that writes what it was asked to open into a log.
#include "Application.h"
#include "Main.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplicationTerminating();
        // The desktop opener: a script that logs its arguments, found first on PATH.
        const QString bin = env.root() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString opener = bin + QStringLiteral("/xdg-open");
        WriteFileBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.log\"\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_openerLog = opener + QStringLiteral(".log");
        m_path.emplace("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));

        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }

    void TearDown() override
    {
        Form1 = nullptr;
        form.reset();
        m_path.reset();
        ResetApplicationTerminating();
    }

    // Waits until the opener has been started and returns the lines it logged.
    QStringList OpenedItems(int expected = 1)
    {
        QStringList lines;
        (void)QTest::qWaitFor([&] {
            lines = QString::fromUtf8(ReadFileBytes(m_openerLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= expected;
        }, 5000);
        return lines;
    }

    int Page() const { return form->ui.PageControl1->currentIndex(); }

    // Types `text` into an identification field key by key (so key releases happen).
    static void Type(QLineEdit *field, const QString &text)
    {
        field->clear();
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_A, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_A, QString(c), Qt::NoModifier);
        }
    }

    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;

private:
    std::optional<EnvOverride> m_path;
    QString m_openerLog;
};
