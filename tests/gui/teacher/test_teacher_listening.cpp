// Listening in the teacher's window on the rig's sound server: an answer plays with its position
// bar, and F3 moves to the next student and plays the same answer of theirs.
#include "TeacherTestSupport.h"
#include "TeacherWindow.h"
#include "TestSupport.h"

#include "MediaPlayer.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace teacher;
using teacher_test::WriteStudent;

TEST(TeacherListening, AnswerPlaysWithItsBarAndF3GoesToTheNextStudent)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    WriteStudent(root, "05_09_2024", "9А", "Иванов Иван", {{{3, 1}, {4, 2}, {0, 0}}});
    WriteStudent(root, "05_09_2024", "9А", "Петрова Анна", {{{2, 1}, {2, 1}, {0, 0}}});
    MessageBoxRecorder boxes;
    WindowManager wm; // the key goes to the active window
    TeacherWindow window(FiguresSource{{}, [](const QString &, const std::atomic<bool> *) { return feedback::RecordFigures{}; }});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy shown(&window, &TeacherWindow::recordsShown);
    window.OpenRecords(root);
    ASSERT_TRUE(shown.wait(10000));
    window.table->setFocus();
    ASSERT_EQ(window.table->currentIndex().row(), 0);
    EXPECT_FALSE(window.playButtons[2]->isEnabled()) << "no third answer";

    window.playButtons[1]->click();
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_EQ(window.playingAnswer, 2);
    EXPECT_EQ(window.positionBar->maximum(), 4000);
    EXPECT_TRUE(window.stopButton->isEnabled());
    // The bar follows the playback.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.positionBar->value() >= 500; }, 5000));
    EXPECT_EQ(window.player->OpenedFile(), root + "/05_09_2024/9А/Иванов Иван/Answer2.wav");

    QTest::keyClick(window.table, Qt::Key_F3);
    EXPECT_EQ(window.model->Row(window.proxy->mapToSource(window.table->currentIndex()).row()).record.student,
              QStringLiteral("Петрова Анна"));
    EXPECT_EQ(window.player->OpenedFile(), root + "/05_09_2024/9А/Петрова Анна/Answer2.wav");
    EXPECT_EQ(window.positionBar->maximum(), 2000);
    // Played to its end, the answer stops by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.playingAnswer == 0; }, 8000));
    EXPECT_FALSE(window.stopButton->isEnabled());
    EXPECT_FALSE(window.player->isOpen());
    // F3 on the last student stays there.
    QTest::keyClick(window.table, Qt::Key_F3);
    EXPECT_EQ(window.table->currentIndex().row(), 1);
}
