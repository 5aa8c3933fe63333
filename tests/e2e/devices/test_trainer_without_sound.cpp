// The real trainer on a display of its own with no sound server at all: it shows the two
// set-up messages (answered here like a user would) and ends normally.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString RunTool(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(TrainerWithoutSound, ShowsBothSetUpMessagesAndEnds)
{
    // A private X display, so no other test's windows get in the way.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(5000));
    ASSERT_TRUE(xvfb.waitForReadyRead(10000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();

    QTemporaryDir profile;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/orvik-test/native"));
    env.insert(QStringLiteral("ALLUSERSPROFILE"), profile.path());
    env.insert(QStringLiteral("ORVIK_REGISTRY_DIR"), profile.filePath(QStringLiteral("registry")));
    env.insert(QStringLiteral("TMPDIR"), profile.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.path());

    QProcess trainer;
    trainer.setProcessEnvironment(env);
    trainer.setProcessChannelMode(QProcess::MergedChannels);
    trainer.start(QStringLiteral(ORVIK_BINARY_DIR "/bin/OrvikOGE_Eng"), {});
    ASSERT_TRUE(trainer.waitForStarted(5000));

    // Answer every box titled "Ошибка инициализации" with Enter until the program ends.
    QSet<QString> answered;
    QElapsedTimer timer;
    timer.start();
    while (trainer.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
        const QStringList windows =
            RunTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Ошибка инициализации")}, env)
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A key sent before the box is ready for it is lost: press again while the box stays.
        for (const QString &window : windows) {
            if (!answered.contains(window))
                std::fprintf(stderr, "box %s\n", qPrintable(window));
            answered.insert(window);
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window,
                                                QStringLiteral("Return")}, env);
        }
        trainer.waitForFinished(500);
    }
    const bool ended = trainer.state() == QProcess::NotRunning;
    if (!ended) {
        std::fprintf(stderr, "windows left: %s\n", qPrintable(RunTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("for w in $(xdotool search --name .); do xdotool getwindowname $w; done")}, env)));
        trainer.kill();
        trainer.waitForFinished(5000);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);

    ASSERT_TRUE(ended) << "the trainer did not end";
    EXPECT_EQ(trainer.exitStatus(), QProcess::NormalExit) << trainer.readAll().toStdString();
    EXPECT_EQ(trainer.exitCode(), 0);
    EXPECT_EQ(answered.size(), 2); // no microphone, no playback device
}
