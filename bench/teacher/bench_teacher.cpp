// The teacher's window on a records folder of 2,000 students: the time from opening the folder
// to the table drawn with every kept figure, and how long the UI thread stalls at most while the
// figures of 300 students are computed on the worker.
#include "Application.h"
#include "MessageBox.h"
#include "TeacherWindow.h"
#include "WavFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kDates = 10, kClasses = 10, kStudents = 20; // 2,000 students
constexpr int kMissing = 20;
constexpr qint64 kShowBudgetMs = 2000;
constexpr qint64 kStallBudgetMs = 100;

// Three seconds of speech-like bursts: one file, hard-linked as every student's answers.
void MakeAnswer(const QString &path)
{
    const int rate = 22050;
    QByteArray bytes(3 * rate * 2, 0);
    auto *samples = reinterpret_cast<int16_t *>(bytes.data());
    for (int i = 0; i < 3 * rate; ++i) {
        const double t = double(i) / rate;
        samples[i] = std::fmod(t, 0.35) < 0.25 ? int16_t(8000 * std::sin(2 * M_PI * 180 * t)) : int16_t(i % 7 - 3);
    }
    audio::WriteWavFile(path, audio::AnswerFormat(), bytes);
}

QStringList MakeTree(const QString &root, const QString &answer)
{
    QStringList folders;
    for (int d = 0; d < kDates; ++d)
        for (int c = 0; c < kClasses; ++c)
            for (int s = 0; s < kStudents; ++s) {
                const QString folder = QStringLiteral("%1/%2_09_2024/%3%4/Ученик%5 Имя")
                                           .arg(root).arg(d + 1, 2, 10, QChar('0')).arg(5 + c % 5)
                                           .arg(QChar(0x0410 + c / 5)).arg(s);
                QDir().mkpath(folder);
                folders << folder;
            }
    return folders;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvikApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetMessageBoxHandler([](const MessageBoxRequest &box) {
        std::printf("message box: %s\n", box.text.toUtf8().constData());
        return MsgResult::Ok;
    });
    QTemporaryDir dir;
    const QString answer = dir.path() + QStringLiteral("/answer.wav");
    MakeAnswer(answer);
    const QString root = dir.path() + QStringLiteral("/Records");
    std::printf("making %d students...\n", kDates * kClasses * kStudents);
    const QStringList folders = MakeTree(root, answer);
    // Answers are hard links of one file, not symbolic ones: the scan takes them as files.
    for (const QString &folder : folders)
        for (int k = 1; k <= 3; ++k) {
            const QString path = folder + QStringLiteral("/Answer%1.wav").arg(k);
            QFile::remove(path);
            if (::link(answer.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0)
                QFile::copy(answer, path);
        }
    std::printf("analysing one student...\n");
    const feedback::RecordFigures figures = feedback::AnalyseRecord(folders.first());
    std::printf("keeping the figures of every student...\n");
    for (const QString &folder : folders)
        feedback::KeepFigures(folder, figures);
    std::printf("ready\n");

    teacher::TeacherWindow window(teacher::FeedbackFiguresSource());
    window.show();
    QCoreApplication::processEvents();

    // 1. Opening with every figure kept: until the table is drawn.
    std::vector<qint64> shows;
    for (int trial = 0; trial < 3; ++trial) {
        QElapsedTimer clock;
        clock.start();
        window.OpenRecords(root);
        window.table->viewport()->repaint();
        QCoreApplication::processEvents();
        shows.push_back(clock.elapsed());
        if (window.model->rowCount() != folders.size() || window.model->MissingFigures() != 0)
            std::printf("unexpected: %d rows, %d without figures\n", window.model->rowCount(), window.model->MissingFigures());
    }
    std::sort(shows.begin(), shows.end());
    std::printf("table of %lld students shown with kept figures: median %lld ms, worst %lld ms (budget %lld ms)\n",
                qlonglong(folders.size()), shows[1], shows.back(), kShowBudgetMs);

    // 2. Figures missing for some students: the UI thread's longest stall while they come.
    for (int i = 0; i < kMissing; ++i)
        QFile::remove(folders[i * (folders.size() / kMissing)] + QStringLiteral("/Figures.json"));
    QElapsedTimer clock;
    clock.start();
    window.OpenRecords(root);
    window.table->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 opened = clock.elapsed();
    qint64 longest = 0, last = clock.elapsed();
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    QEventLoop loop;
    QObject::connect(&window, &teacher::TeacherWindow::figuresComplete, &loop, &QEventLoop::quit);
    if (window.loader->isRunning())
        loop.exec();
    std::printf("%d missing figures computed in %lld ms (table shown after %lld ms); longest UI stall %lld ms (budget %lld ms)\n",
                kMissing, clock.elapsed(), opened, longest, kStallBudgetMs);
    const bool ok = shows[1] <= kShowBudgetMs && longest <= kStallBudgetMs;
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 1;
}
