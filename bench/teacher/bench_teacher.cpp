// The teacher's window on a records folder of 50,000 students with kept figures: the time from
// opening the folder until every student is listed with his figures, and the UI thread's longest
// stall meanwhile; then the longest stall while the figures of 20 students are computed on the
// worker, and how long closing the window takes while a long answer is analysed. The tree is made under /dev/shm when it exists (50,000 folders and 200,000 files).
#include "Application.h"
#include "MessageBox.h"
#include "TeacherWindow.h"
#include "WavFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kDates = 25, kClasses = 20, kStudents = 100; // 50,000 students
constexpr int kMissing = 20;
constexpr qint64 kShowBudgetMs = 10000;
constexpr qint64 kStallBudgetMs = 100;

// The UI thread's longest gap between two ticks of a 10 ms timer.
struct StallMeter {
    QElapsedTimer clock;
    QTimer tick;
    qint64 longest = 0, last = 0;
    StallMeter()
    {
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void Start()
    {
        longest = 0;
        clock.start();
        last = 0;
        tick.start();
    }
    qint64 Stop()
    {
        tick.stop();
        return std::max(longest, clock.elapsed() - last);
    }
};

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
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/bench_teacher_XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/bench_teacher_XXXXXX");
    QTemporaryDir dir(base);
    // "stop [ms]": only the closing measure, ms (default 3000) into the analysis.
    const bool stopOnly = argc > 1 && QByteArray(argv[1]) == "stop";
    const unsigned long stopAfterMs = stopOnly && argc > 2 ? QByteArray(argv[2]).toULong() : 3000;
    std::vector<qint64> shows{0, 0, 0};
    qint64 worstListStall = 0, computeStall = 0;
    if (!stopOnly) {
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
        // One kept file, written as KeepFigures writes it, then copied beside every student's answers.
        feedback::KeepFigures(folders.first(), figures);
        const QByteArray kept = [&] {
            QFile file(folders.first() + QStringLiteral("/Figures.json"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        for (const QString &folder : folders) {
            QFile file(folder + QStringLiteral("/Figures.json"));
            if (file.open(QIODevice::WriteOnly))
                file.write(kept);
        }
        std::printf("ready\n");

        teacher::TeacherWindow window(teacher::FeedbackFiguresSource());
        window.show();
        QCoreApplication::processEvents();
        StallMeter stall;

        // 1. Opening with every figure kept: until every student is listed with his figures.
        std::vector<qint64> stalls;
        shows.clear();
        for (int trial = 0; trial < 3; ++trial) {
            QEventLoop loop;
            const auto done = QObject::connect(&window, &teacher::TeacherWindow::recordsShown, &loop, &QEventLoop::quit);
            QElapsedTimer clock;
            clock.start();
            stall.Start();
            window.OpenRecords(root);
            loop.exec();
            window.table->viewport()->repaint();
            QCoreApplication::processEvents();
            shows.push_back(clock.elapsed());
            stalls.push_back(stall.Stop());
            QObject::disconnect(done);
            if (window.model->rowCount() != folders.size() || window.model->MissingFigures() != 0)
                std::printf("unexpected: %d rows, %d without figures\n", window.model->rowCount(), window.model->MissingFigures());
        }
        std::sort(shows.begin(), shows.end());
        worstListStall = *std::max_element(stalls.begin(), stalls.end());
        std::printf("%lld students listed with kept figures: median %lld ms, worst %lld ms (budget %lld ms); "
                    "longest UI stall %lld ms (budget %lld ms)\n",
                    qlonglong(folders.size()), shows[1], shows.back(), kShowBudgetMs, worstListStall, kStallBudgetMs);

        // 2. Figures missing for some students: the UI thread's longest stall while they come.
        for (int i = 0; i < kMissing; ++i)
            QFile::remove(folders[i * (folders.size() / kMissing)] + QStringLiteral("/Figures.json"));
        QElapsedTimer clock;
        clock.start();
        stall.Start();
        QEventLoop loop;
        QObject::connect(&window, &teacher::TeacherWindow::figuresComplete, &loop, &QEventLoop::quit);
        window.OpenRecords(root);
        loop.exec();
        computeStall = stall.Stop();
        std::printf("%d missing figures computed in %lld ms among %lld students; longest UI stall %lld ms (budget %lld ms)\n",
                    kMissing, clock.elapsed(), qlonglong(folders.size()), computeStall, kStallBudgetMs);
    }

    // 3. Closing while a long answer is analysed: a 4.3-minute monologue of speech-like bursts.
    QTemporaryDir longDir(base);
    const QString longRoot = longDir.path() + QStringLiteral("/Records");
    const QString longStudent = longRoot + QStringLiteral("/01_09_2024/9А/Долгий Ответ");
    QDir().mkpath(longStudent);
    {
        const int rate = 22050, seconds = 258;
        QByteArray bytes(seconds * rate * 2, 0);
        auto *samples = reinterpret_cast<int16_t *>(bytes.data());
        for (int i = 0; i < seconds * rate; ++i) {
            const double t = double(i) / rate;
            samples[i] = std::fmod(t, 0.5) < 0.3 ? int16_t(6000 * std::sin(2 * M_PI * (140 + 60 * std::sin(t)) * t)) : int16_t(i % 5 - 2);
        }
        audio::WriteWavFile(longStudent + QStringLiteral("/Answer3.wav"), audio::AnswerFormat(), bytes);
    }
    qint64 stopMs = -1;
    {
        auto longWindow = std::make_unique<teacher::TeacherWindow>(teacher::FeedbackFiguresSource());
        QEventLoop listed;
        QObject::connect(longWindow.get(), &teacher::TeacherWindow::recordsShown, &listed, &QEventLoop::quit);
        longWindow->OpenRecords(longRoot);
        listed.exec();
        QThread::msleep(stopAfterMs); // the analysis is under way
        QElapsedTimer closing;
        closing.start();
        longWindow.reset();
        stopMs = closing.elapsed();
    }
    constexpr qint64 kStopBudgetMs = 1000;
    std::printf("closing the window %lu ms into the analysis of a 4.3-minute answer: %lld ms (budget %lld ms)\n",
                stopAfterMs, stopMs, kStopBudgetMs);
    if (stopOnly)
        return stopMs <= kStopBudgetMs ? 0 : 1;
    const bool ok = shows[1] <= kShowBudgetMs && worstListStall <= kStallBudgetMs && computeStall <= kStallBudgetMs
                    && stopMs <= kStopBudgetMs;
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 1;
}
