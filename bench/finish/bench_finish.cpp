// Time from the last answer's end to the finish page drawn with lengths, talk time and
// waveforms, for answers of 2, 6 and 2 minutes (speech-like bursts in a quiet noise floor).
#include "Application.h"
#include "Main.h"
#include "MessageBox.h"
#include "WavFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

void MakeAnswer(const QString &path, int seconds)
{
    const int rate = 22050;
    QByteArray bytes(qsizetype(seconds) * rate * 2, 0);
    auto *samples = reinterpret_cast<int16_t *>(bytes.data());
    std::mt19937 random(seconds);
    std::normal_distribution<double> hiss(0.0, 30.0);
    for (qsizetype i = 0; i < qsizetype(seconds) * rate; ++i) {
        const double t = double(i) / rate;
        // Two seconds of "words" (a modulated tone) then one second of pause.
        const bool talking = std::fmod(t, 3.0) < 2.0;
        const double voice = talking ? 8000.0 * std::sin(2 * M_PI * 180 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)) : 0.0;
        samples[i] = int16_t(std::clamp(voice + hiss(random), -32768.0, 32767.0));
    }
    audio::WriteWavFile(path, audio::AnswerFormat(), bytes);
}

} // namespace

int main(int argc, char *argv[])
{
    OrvikApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("ALLUSERSPROFILE", dir.path().toUtf8());
    const QString records = dir.path() + QStringLiteral("/answers/");
    QDir().mkpath(records);
    MakeAnswer(records + "Answer1.wav", 120);
    MakeAnswer(records + "Answer2.wav", 360);
    MakeAnswer(records + "Answer3.wav", 120);

    // The window is never shown (its first showing opens the sound devices): it is drawn
    // into an image, as the screen would draw it.
    SetMessageBoxHandler([](const MessageBoxRequest &box) {
        std::printf("message box: %s\n", box.text.toUtf8().constData());
        return MsgResult::Ok;
    });
    TForm1 form;
    std::vector<qint64> times;
    for (int trial = 0; trial < 5; ++trial) {
        form.ui.PageControl1->setCurrentIndex(0);
        form.RecDir = records;
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        form.ShowFinishPage();
        (void)form.grab();
        times.push_back(clock.elapsed());
    }
    std::printf("trials:");
    for (qint64 t : times)
        std::printf(" %lld", static_cast<long long>(t));
    std::printf(" ms (the first includes the page's first drawing)\n");
    std::sort(times.begin(), times.end());
    std::printf("finish page with answers of 2, 6 and 2 minutes: median %lld ms, worst %lld ms (budget 150 ms)\n",
                static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()));
    std::printf("talk time shown: %s / %s / %s\n", form.Playback.finish.LabelTalk1->text().toUtf8().constData(),
                form.Playback.finish.LabelTalk2->text().toUtf8().constData(), form.Playback.finish.LabelTalk3->text().toUtf8().constData());
    return EndProcess(0);
}
