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
        m_opener.emplace(env.root());

        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }

    void TearDown() override
    {
        Form1 = nullptr;
        form.reset();
        m_opener.reset();
        ResetApplicationTerminating();
    }

    // Waits until the opener has been started and returns the lines it logged.
    QStringList OpenedItems(int expected = 1) { return m_opener->Lines(expected); }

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
    std::optional<LoggingOpener> m_opener; // the desktop opener, first on PATH
};
