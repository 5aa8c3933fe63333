// Loaded into the installed trainer by the as-installed test (LD_PRELOAD): once the application
// exists it walks a student through the real windows, as the exam's end-to-end test does: waits
// for the main window to be enabled with its variant list filled, fills page 0, clicks through
// the wizard, "Start Test", waits for the finish page, "Завершить", and closes the window.
// It writes what it saw into $ORVIK_PROBE_DIR/report.txt (one "key=value" per line) and marks
// each stage with an empty file there ("shown", "started", "finished"), so that the test can take
// pictures of the screen and speak into the microphone meanwhile. Message boxes are noted in the
// report and answered "No" or "OK". With ORVIK_PROBE_MODE=answer-yes (for the uninstaller) it
// only answers boxes, "Yes" or "OK".
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

namespace {

QString Dir() { return qEnvironmentVariable("ORVIK_PROBE_DIR"); }

void Report(const QString &key, const QString &value)
{
    QFile file(QDir(Dir()).filePath(QStringLiteral("report.txt")));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((key + QLatin1Char('=') + QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8());
}

void Mark(const QString &stage)
{
    QFile file(QDir(Dir()).filePath(stage));
    (void)file.open(QIODevice::WriteOnly);
}

QWidget *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TForm1") && w->isVisible())
            return w;
    return nullptr;
}

class Probe : public QObject {
public:
    explicit Probe(bool answerYes) : answerYes(answerYes)
    {
        clock.start();
        connect(&timer, &QTimer::timeout, this, [this] { Step(); });
        timer.start(100);
    }

private:
    int Page() const
    {
        auto *pages = window ? window->findChild<QStackedWidget *>(QStringLiteral("PageControl1")) : nullptr;
        return pages ? pages->currentIndex() : -1;
    }

    bool Click(const char *name)
    {
        auto *button = window->findChild<QAbstractButton *>(QLatin1String(name));
        if (!button || !button->isEnabled()) {
            Report(QStringLiteral("error"), QStringLiteral("button %1 missing or disabled on page %2").arg(QLatin1String(name)).arg(Page()));
            return false;
        }
        button->click();
        return true;
    }

    // Any box: its text goes to the report, and it is answered so that the run goes on.
    bool AnswerBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        Report(QStringLiteral("box"), box->windowTitle() + QStringLiteral(": ") + box->text());
        const QMessageBox::ButtonRole wanted = answerYes ? QMessageBox::YesRole : QMessageBox::NoRole;
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (role == wanted || (!answer && role == QMessageBox::AcceptRole))
                answer = button;
        }
        if (answer)
            answer->click();
        else
            box->reject();
        return true;
    }

    void Fail(const QString &why)
    {
        Report(QStringLiteral("error"), why);
        Finish();
    }

    void Finish()
    {
        timer.stop();
        Mark(QStringLiteral("done"));
        if (window)
            window->close();
        else
            QCoreApplication::quit();
    }

    void Step()
    {
        if (AnswerBox() || answerYes)
            return;
        switch (stage) {
        case 0: // the main window, enabled, with the variants listed
            window = MainWindow();
            if (window && window->isEnabled()) {
                auto *variants = window->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
                if (variants && variants->count() > 0) {
                    Report(QStringLiteral("title"), window->windowTitle());
                    Report(QStringLiteral("variant"), variants->currentText());
                    Report(QStringLiteral("variants"), QString::number(variants->count()));
                    Mark(QStringLiteral("shown"));
                    wait = 10; // a second for the test's picture of the screen
                    stage = 1;
                }
            } else if (clock.elapsed() > 60000) {
                Fail(QStringLiteral("the main window was not ready within 60 s"));
            }
            return;
        case 1: { // page 0 filled, as typed: the key release re-evaluates "Далее >>"
            if (--wait > 0)
                return;
            const std::pair<const char *, QString> fields[] = {
                {"Edit1", QStringLiteral("Петров")}, {"Edit2", QStringLiteral("Пётр")}, {"Edit3", QStringLiteral("9А")}};
            for (const auto &[name, text] : fields) {
                auto *edit = window->findChild<QLineEdit *>(QLatin1String(name));
                if (!edit)
                    return Fail(QStringLiteral("no field %1").arg(QLatin1String(name)));
                edit->setText(text);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                QCoreApplication::sendEvent(edit, &release);
            }
            stage = 2;
            return;
        }
        case 2: { // the wizard to page 9, one button per step, then "Start Test"
            static const char *const buttons[] = {"Button5", "Button6", "Button2", "Button3", "Button4",
                                                  "Button8", "Button9", "Button12"};
            if (next < int(std::size(buttons))) {
                if (!Click(buttons[next]))
                    return Fail(QStringLiteral("the wizard stopped on page %1").arg(Page()));
                Report(QStringLiteral("clicked"), QLatin1String(buttons[next]) + QStringLiteral(" -> page ") + QString::number(Page()));
                ++next;
                return;
            }
            Report(QStringLiteral("started"), QString::number(clock.elapsed()));
            Mark(QStringLiteral("started"));
            stage = 3;
            return;
        }
        case 3: // the run, to the finish page (15)
            if (Page() == 15) {
                Report(QStringLiteral("finished"), QString::number(clock.elapsed()));
                Mark(QStringLiteral("finished"));
                wait = 15;
                stage = 4;
            } else if (clock.elapsed() > 600000) {
                Fail(QStringLiteral("no finish page; page %1").arg(Page()));
            }
            return;
        case 4: // "Завершить", then the window closes
            if (--wait > 0)
                return;
            Click("Button20");
            Report(QStringLiteral("after-finish-page"), QString::number(Page()));
            stage = 5;
            return;
        default:
            Finish();
        }
    }

    const bool answerYes;
    QTimer timer;
    QElapsedTimer clock;
    QWidget *window = nullptr;
    int stage = 0;
    int wait = 0;
    int next = 0;
};

void StartProbe()
{
    if (Dir().isEmpty())
        return;
    // Runs while the application is being constructed: the probe starts with its first events.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
                return;
            Report(QStringLiteral("program"), QCoreApplication::applicationFilePath());
            auto *probe = new Probe(qEnvironmentVariable("ORVIK_PROBE_MODE") == QLatin1String("answer-yes"));
            probe->setParent(QCoreApplication::instance());
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
