// The reading check on a real recording: espeak-ng reads the first sentences of the built-in
// variant's text into the rig's virtual microphone, the recorder makes Answer1.wav, and both
// orvik-check and the record folder's figures find those sentences read and the rest skipped.
#include "AnswerFacts.h"
#include "MediaPlayer.h"
#include "RecordFigures.h"
#include "RigAudio.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString VariantReadingText()
{
    QFile file(QStringLiteral(ORVIK_SOURCE_DIR "/resources/variant/VariantText.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    const qsizetype begin = source.indexOf(QStringLiteral("<Text>\n")) + 7;
    return source.mid(begin, source.indexOf(QStringLiteral("<EndText")) - begin).trimmed();
}

} // namespace

TEST(FeedbackOnTheRig, RecordedReadingOfTheFirstSentences)
{
    QTemporaryDir dir;
    const QString text = VariantReadingText();
    const QStringList sentences = text.simplified().split(QRegularExpression(QStringLiteral("(?<=[.?!])\\s+")));
    ASSERT_GE(sentences.size(), 8);
    const QString spoken = sentences.mid(0, 4).join(u' ');
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    ASSERT_GT(rig::MakeSpeech(speech, spoken), 10000);

    // The answer, recorded as the trainer records it.
    const QString answer = dir.filePath(QStringLiteral("Answer1.wav"));
    audio::MediaPlayer recorder;
    audio::WriteWavFile(answer, audio::AnswerFormat(), QByteArray(44, '\0'));
    recorder.FileName = answer;
    recorder.Open();
    recorder.StartRecording();
    rig::Pump(300);
    auto player = rig::StartFeedingMicrophone(speech);
    ASSERT_TRUE(rig::PumpUntil([&] { return player->state() == QProcess::NotRunning; }, 60000));
    rig::Pump(500);
    recorder.Stop();
    recorder.Save();
    recorder.Close();
    ASSERT_TRUE(feedback::WriteAnswerFacts(dir.path(), {QStringLiteral("Вариант 0"), text, {}}));

    QProcess check;
    check.start(qEnvironmentVariable("ORVIK_CHECK"), {QStringLiteral("reading"), answer, qEnvironmentVariable("ORVIK_PACK0")});
    ASSERT_TRUE(check.waitForFinished(300000));
    ASSERT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(check.readAllStandardOutput()).object();
    const int wordsInText = json.value(QLatin1String("words_in_text")).toInt();
    const int spokenWords = int(spoken.split(u' ', Qt::SkipEmptyParts).size());
    const int wordsRead = json.value(QLatin1String("words_read")).toInt();
    EXPECT_EQ(wordsInText, 187);
    EXPECT_GE(wordsRead, spokenWords * 3 / 4) << spokenWords;
    EXPECT_LE(wordsRead, spokenWords + 2);
    EXPECT_FALSE(json.value(QLatin1String("within_time")).toBool());
    // The end of the text is one skipped stretch.
    const QJsonArray skipped = json.value(QLatin1String("skipped")).toArray();
    ASSERT_FALSE(skipped.isEmpty());
    EXPECT_TRUE(skipped.last().toString().endsWith(QStringLiteral("share information with each other")));
    EXPECT_TRUE(skipped.last().toString().contains(QStringLiteral("Today people who keep bees")));

    // The record folder's figures agree, and the recording is unchanged by them.
    const QByteArray before = audio::ReadWavSamples(answer);
    const feedback::RecordFigures figures = feedback::KeptOrAnalysedFigures(dir.path());
    EXPECT_TRUE(figures.answers[0].present);
    EXPECT_EQ(figures.reading.wordsRead, wordsRead);
    EXPECT_EQ(audio::ReadWavSamples(answer), before);
}
