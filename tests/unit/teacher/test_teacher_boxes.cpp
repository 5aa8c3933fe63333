// The teacher's boxes show the names of folders and classes as they are, as plain text: a class
// folder named like markup must not hide the counts or the warning of the delete confirmation.
// The real box (no handler), offscreen.
#include "MessageBox.h"
#include "TeacherWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace teacher;

namespace {

struct SeenBox {
    QString text;
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    bool seen = false;
};

// Answers the next modal box with "Нет" (or its only button) once it shows, noting what it said.
void AnswerNextBox(SeenBox &seen)
{
    QTimer::singleShot(20, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            AnswerNextBox(seen);
            return;
        }
        seen.seen = true;
        seen.text = box->text();
        seen.boxFormat = box->textFormat();
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            seen.labelFormat = label->textFormat();
        QAbstractButton *answer = box->buttons().constLast();
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QStringLiteral("Нет"))
                answer = button;
        answer->click();
    });
}

} // namespace

TEST(TeacherBoxes, DeleteConfirmationShowsAMarkupClassNameAsPlainText)
{
    SetMessageBoxHandler({});
    QTemporaryDir dir;
    const QString className = QStringLiteral("9A<font color=#efefef>");
    const QString student = dir.path() + QStringLiteral("/05_09_2024/") + className + QStringLiteral("/Иванов Иван");
    ASSERT_TRUE(QDir().mkpath(student));
    FiguresSource source{[](const QString &) { return std::optional<feedback::RecordFigures>(feedback::RecordFigures{}); },
                         [](const QString &, const std::atomic<bool> *) { return feedback::RecordFigures{}; }};
    TeacherWindow window(source);
    QSignalSpy shown(&window, &TeacherWindow::recordsShown);
    window.OpenRecords(dir.path());
    ASSERT_TRUE(shown.wait(10000));
    QTreeWidgetItem *classItem = nullptr;
    QTreeWidgetItem *all = window.tree->topLevelItem(0);
    for (int d = 0; d < all->childCount() && !classItem; ++d)
        for (int c = 0; c < all->child(d)->childCount(); ++c)
            if (all->child(d)->child(c)->text(0) == className)
                classItem = all->child(d)->child(c);
    ASSERT_NE(classItem, nullptr);
    window.tree->setCurrentItem(classItem);

    SeenBox seen;
    AnswerNextBox(seen);
    window.DeleteChosen();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.boxFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("класса 9A<font color=#efefef> за 05_09_2024: учеников — 1, файлов — 0?")))
        << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QStringLiteral("Удалённые записи восстановить нельзя.")));
    EXPECT_TRUE(QFileInfo::exists(student)) << "\"Нет\" keeps the class";
}
