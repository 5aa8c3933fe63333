// orvik-oge-teacher: the teacher's overview of the students' recorded answers.
#include "Application.h"
#include "ClassRecords.h"
#include "MessageBox.h"
#include "TeacherWindow.h"

#include <QCommandLineParser>
#include <QDir>

#include <memory>

int main(int argc, char *argv[])
{
    // Qt's FFmpeg media back end plays and seeks reliably; GStreamer stays the fallback.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    OrvikApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.orvik_soft.OrvikOGE.Teacher"));
    SetApplicationTitle(QStringLiteral("Ответы учеников OrvikОГЭ English"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Папка записей ответов"));
    parser.process(app);

    auto window = std::make_unique<teacher::TeacherWindow>(teacher::FeedbackFiguresSource());
    window->show();
    const QStringList folders = parser.positionalArguments();
    // Resolved once: a relative folder names the same records wherever the program's work goes.
    window->OpenRecords(folders.isEmpty() ? teacher::DefaultRecordsRoot() : QDir(folders.first()).absolutePath());
    const int result = app.exec();
    // As in the trainer: the window (its player, and the worker after the record it is on) goes
    // first, and the process ends without the media library's exit-time teardown.
    window.reset();
    return EndProcess(result);
}
