// Without any sound server the players report errors instead of crashing or hanging.
#include "CuePlayer.h"
#include "MediaPlayer.h"
#include "WavFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Opening needs no server, so both players get through Open and fail only when sound has to flow,
// in Play and StartRecording. A failed start must not leave the recorder in Recording mode.
TEST(NoSoundServer, PlayersRaiseAndCuesReturn)
{
    QTemporaryDir dir;
    const QString melody = QStringLiteral(ORVIK_SOURCE_DIR "/resources/Music/1.mp3");
    audio::MediaPlayer player;
    player.FileName = melody;
    player.Open();
    EXPECT_THROW(player.Play(), audio::MediaPlayerError);
    player.Close();

    const QString answer = dir.filePath("Answer1.wav");
    audio::WriteWavFile(answer, audio::AnswerFormat(), QByteArray(44, '\0'));
    audio::MediaPlayer recorder;
    recorder.FileName = answer;
    recorder.Open();
    EXPECT_THROW(recorder.StartRecording(), audio::MediaPlayerError);
    EXPECT_NE(recorder.Mode(), audio::MediaMode::Recording);
    recorder.Close();

    QElapsedTimer t;
    t.start();
    audio::PlayCueFile(QStringLiteral(ORVIK_SOURCE_DIR "/resources/Sound/Task1.wav"), true);
    // The cue was asked to wait for its end, yet with nothing playing it must return promptly
    // instead of sitting out a timeout.
    EXPECT_LT(t.elapsed(), 500);
}
