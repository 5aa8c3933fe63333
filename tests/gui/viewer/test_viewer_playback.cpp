// Playing the assistant's sounds in the viewer, on the private sound server.
#include "MediaPlayer.h"
#include "ViewerFixture.h"
#include "viewOGE.h"
#include "ui_viewOGE.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace {

class ViewerPlayback : public ViewerFixture {
protected:
    TForm8 view;
    MessageBoxRecorder boxes;

    // The base SetUp comes first because it puts the archive and the catalogue in place, and
    // ShowVariant reads them.
    void SetUp() override
    {
        ViewerFixture::SetUp();
        view.ShowVariant(QStringLiteral("Вариант 0"));
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
        // stopVisible() relies on isVisible(), which is true only when every parent is shown too.
        // With another tab in front, it would report false even during playback.
        view.ui->PageControl1->setCurrentIndex(1); // the sound buttons' tab
    }
    void TearDown() override { view.close(); }
    bool stopVisible(int i) const { return view.Sounds[size_t(i)].stop->isVisible(); }

};

} // namespace

TEST_F(ViewerPlayback, AnotherPlayButtonStopsTheFirstSound)
{
    view.Sounds[1].play->click(); // question 1
    EXPECT_TRUE(stopVisible(1));
    EXPECT_TRUE(view.TimerPlay->isActive());
    // Waits until the position has really advanced, so the next click interrupts a sound in
    // progress and not one just being opened.
    ASSERT_TRUE(QTest::qWaitFor([this] { return view.MediaPlayer1->Position() > 200; }, 5000));
    view.Sounds[3].play->click(); // question 3
    EXPECT_FALSE(stopVisible(1));
    EXPECT_TRUE(stopVisible(3));
    // File numbers run one ahead of the indexes: Sounds[3] plays 4.mp3.
    EXPECT_TRUE(view.MediaPlayer1->OpenedFile().endsWith(QStringLiteral("4.mp3")));
    EXPECT_EQ(view.MediaPlayer1->Mode(), audio::MediaMode::Playing);
    // The stop button stops it and hides itself.
    view.Sounds[3].stop->click();
    EXPECT_FALSE(stopVisible(3));
    EXPECT_FALSE(view.TimerPlay->isActive());
    EXPECT_FALSE(view.MediaPlayer1->isOpen());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}

TEST_F(ViewerPlayback, StopButtonDisappearsWhenTheSoundEnds)
{
    view.Sounds[4].play->click(); // question 4, the shortest file
    ASSERT_TRUE(view.TimerPlay->isActive());
    // Read while the file is open, because the wait below depends on it. The limit is the length
    // plus five seconds: a sound of 3000 ms gets 8000 ms.
    const qint64 length = view.MediaPlayer1->Length();
    ASSERT_GT(length, 500);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !stopVisible(4); }, int(length) + 5000));
    EXPECT_FALSE(view.TimerPlay->isActive());
    EXPECT_TRUE(view.Sounds[4].play->isEnabled());
}

TEST_F(ViewerPlayback, ClosingWhilePlayingStopsBeforeDeleting)
{
    // Sounds[0] plays 1.mp3, the file checked below. Closing has to stop the player and also
    // remove the file it was playing, without any error box.
    view.Sounds[0].play->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view.MediaPlayer1->Position() > 200; }, 5000));
    view.close();
    EXPECT_FALSE(view.MediaPlayer1->isOpen());
    EXPECT_FALSE(QFileInfo::exists(TForm8::WorkingFolder() + QStringLiteral("1.mp3")));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}
