// Records from the default microphone into the file named by the first argument until it is
// killed, printing the number of sample bytes handed to the file every 100 ms.
#include "MediaPlayer.h"
#include "WavFile.h"

#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    audio::WriteWavFile(file, audio::AnswerFormat(), QByteArray(44, '\0'));
    audio::MediaPlayer recorder;
    recorder.FileName = file;
    recorder.Open();
    recorder.StartRecording();
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("bytes %lld\n", static_cast<long long>(recorder.RecordedBytes()));
        std::fflush(stdout);
    });
    report.start(100);
    return app.exec();
}
