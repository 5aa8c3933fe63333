// The teacher's window on a records tree of synthetic answers: the tree of dates and classes,
// kept figures at once and the others filled in from the worker, sorting, CSV, deletion with
// its confirmation, export, and listening; the keyboard (Tab out of the table, shortcuts and a
// menu entry for every action) and the names a screen reader reads.
#include "TeacherTestSupport.h"
#include "TeacherWindow.h"
#include "TestSupport.h"

#include "SpeechActivity.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <mutex>

using namespace teacher;
using teacher_test::WriteStudent;

namespace {

// Figures measured from the WAV files themselves (length and talk time of each answer); the
// figures "kept" for a folder are answered from a table the test fills.
struct MeasuredSource {
    // Held by both functions below while they touch kept or computed. The tests fill kept before
    // the window exists and read computed after figuresComplete, so they do without it.
    std::mutex mutex;
    // Keyed by the student's folder as one string, root/date/class/student. It has to equal the
    // path the window asks with, or the row counts as not kept and gets computed.
    QHash<QString, feedback::RecordFigures> kept;
    // A folder is added once its figures are ready, so the size tells how many students were
    // measured rather than looked up.
    QStringList computed;
    std::atomic<bool> computing{true}; // false: computing waits until it is set again

    // Both functions hold this object's address, so it must outlive the window that is given them.
    // The first looks figures up, the second measures them.
    FiguresSource source()
    {
        return FiguresSource{
            [this](const QString &folder) -> std::optional<feedback::RecordFigures> {
                std::lock_guard lock(mutex);
                if (kept.contains(folder))
                    return kept.value(folder);
                // No value means "not kept", which is different from figures whose answers are
                // absent: the row stays pending and the second function is asked.
                return std::nullopt;
            },
            [this](const QString &folder, const std::atomic<bool> *stop) {
                // A gate the test opens from its own thread. A set stop flag ends the wait as
                // well, so a worker told to finish is not held by a closed gate; stop may be null.
                while (!computing && !(stop && *stop))
                    QThread::msleep(5);
                feedback::RecordFigures figures;
                for (int k = 0; k < 3; ++k) {
                    const QString wav = QStringLiteral("%1/Answer%2.wav").arg(folder).arg(k + 1);
                    // A missing file leaves its entry as constructed, which the table shows as a
                    // dash. The loop goes on, since a later answer may exist: Сидоров has the
                    // first and third but no second.
                    if (!QFileInfo::exists(wav))
                        continue;
                    audio::WavInfo info;
                    const QByteArray bytes = audio::ReadWavSamples(wav, &info);
                    // Samples are 16-bit, so half the byte count is the sample count: at a rate of
                    // R a 3 s answer has 6R bytes and 3R samples.
                    const SpeechAnalysis speech = AnalyseSpeech(reinterpret_cast<const int16_t *>(bytes.constData()),
                                                                std::size_t(bytes.size() / 2), info.format.sampleRate);
                    auto &answer = figures.answers[std::size_t(k)];
                    answer.present = true;
                    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s, where an
                    // integer division could give 1.
                    answer.lengthS = info.durationMs() / 1000.0;
                    answer.talkS = speech.speechMs / 1000.0;
                }
                // Stands in for the reading result of each measured student; the task one test
                // looks for this very text in the row of Петрова.
                figures.reading.note = QStringLiteral("Текст задания не сохранён");
                // Locked after the measuring, not before the gate: a lock held while waiting there
                // would block a lookup of kept figures, and the listing with it.
                std::lock_guard lock(mutex);
                computed << folder;
                return figures;
            }};
    }
};

// Gives each test a records tree of four students in three classes on two dates, and a shown
// window that has not opened it yet. A test can thus attach spies or shut the gate before it calls
// OpenRecords.
class TeacherWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A subfolder of the temporary one, so the CSV and the exported copies can be written
        // beside the records without becoming part of the tree.
        root = dir.path() + QStringLiteral("/Records");
        // Each pair is length and talk time in seconds. With three files here and two for Петрова,
        // class 9А holds the five files that the deletion and export tests count.
        WriteStudent(root, "05_09_2024", "9А", "Иванов Иван", {{{4, 2}, {6, 3}, {3, 1.5}}});
        // A talk time of 0 gives an answer of faint noise alone, while a length of 0 writes no
        // file: she has a silent second answer and no third.
        WriteStudent(root, "05_09_2024", "9А", "Петрова Анна", {{{3, 1}, {5, 0}, {0, 0}}});
        WriteStudent(root, "05_09_2024", "9Б", "Сидоров Пётр", {{{5, 3}, {0, 0}, {2, 0.5}}});
        WriteStudent(root, "12_01_2025", "9А", "Орлова Ольга", {{{2, 0.7}, {2, 0.7}, {2, 0.7}}});
        // Kept figures of one student: shown without computing.
        feedback::RecordFigures kept;
        // The first talk time is 2.5 although the file was made with 2 s of talk, so a 2.5 in the
        // table points to the kept figures and not to a measurement.
        kept.answers = {{{true, 4, 2.5}, {true, 6, 3}, {true, 3, 1.5}}};
        kept.reading.analysed = true;
        // A fraction here, a percentage in the table: 0.75 is shown as 75.
        kept.reading.share = 0.75;
        kept.reading.wordsPerMinute = 96;
        // The angle brackets are deliberate test data: put into HTML unescaped, "<old>" would be
        // taken for a tag and vanish from the text.
        kept.reading.words = {{"The", feedback::TextWord::Read}, {"<old>", feedback::TextWord::Skipped},
                              {"castle", feedback::TextWord::Read}};
        source.kept.insert(root + "/05_09_2024/9А/Иванов Иван", kept);
        window = std::make_unique<TeacherWindow>(source.source());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The texts of a column as the table shows them, top to bottom.
    QStringList Column(int column) const
    {
        // Read through the proxy, so the class filter and the chosen sorting apply; the model's
        // own rows would ignore both.
        QStringList texts;
        for (int r = 0; r < window->proxy->rowCount(); ++r)
            texts << window->proxy->index(r, column).data().toString();
        return texts;
    }

    void OpenAndWait()
    {
        // The spy has to exist before the records are opened, or a signal sent early would be
        // missed and the wait would run to its limit.
        QSignalSpy complete(window.get(), &TeacherWindow::figuresComplete);
        window->OpenRecords(root);
        ASSERT_TRUE(complete.wait(20000));
    }

    QTreeWidgetItem *TreeItem(const QString &date, const QString &className = {}) const
    {
        // The single top item stands for all records, its children are dates and theirs are
        // classes. Class 9А exists under both dates, so a class is looked for under its date
        // alone.
        QTreeWidgetItem *all = window->tree->topLevelItem(0);
        for (int d = 0; d < all->childCount(); ++d) {
            QTreeWidgetItem *item = all->child(d);
            if (item->text(0) != date)
                continue;
            // Without a class name the date's own item is wanted, which selects all classes of
            // that day.
            if (className.isEmpty())
                return item;
            for (int c = 0; c < item->childCount(); ++c)
                if (item->child(c)->text(0) == className)
                    return item->child(c);
        }
        return nullptr;
    }

    QTemporaryDir dir;
    QString root;
    MeasuredSource source;
    // Members are destroyed in reverse order, so the window goes before the source its functions
    // point into and before the folder it reads. Keep it declared after both.
    std::unique_ptr<TeacherWindow> window;
    MessageBoxRecorder boxes;
};

TEST_F(TeacherWindowTest, KeptFiguresAtOnceTheOthersFilledInFromTheWorker)
{
    QSignalSpy complete(window.get(), &TeacherWindow::figuresComplete);
    QSignalSpy shown(window.get(), &TeacherWindow::recordsShown);
    // Shut before opening, so that the worker cannot finish while the pending state is being
    // checked.
    source.computing = false;
    window->OpenRecords(root);
    ASSERT_TRUE(shown.wait(10000));
    // Once listed: every student, the kept row filled, the others pending with the bar shown.
    EXPECT_EQ(Column(ColStudent), (QStringList{"Орлова Ольга", "Иванов Иван", "Петрова Анна", "Сидоров Пётр"}));
    // Row 1 is Иванов, the student with kept figures; Орлова comes first because her date is
    // newer.
    EXPECT_EQ(window->proxy->index(1, ColTalk1).data().toString(), QStringLiteral("2.5"));
    EXPECT_EQ(window->proxy->index(1, ColReadShare).data().toString(), QStringLiteral("75"));
    EXPECT_TRUE(window->progress->isVisible());
    // Four students less the one with kept figures.
    EXPECT_EQ(window->progress->maximum(), 3);
    source.computing = true;
    ASSERT_TRUE(complete.wait(20000));
    EXPECT_FALSE(window->progress->isVisible());
    EXPECT_EQ(window->model->MissingFigures(), 0);
    EXPECT_EQ(source.computed.size(), 3) << "kept figures are not computed again";
    // Measured from the files: lengths exact, talk time near the bursts' span.
    const StudentRow &petrova = window->model->Row(2);
    // This is a row of the model, not of the proxy; the name is checked first so that the figures
    // below are surely hers.
    ASSERT_EQ(petrova.record.student, QStringLiteral("Петрова Анна"));
    EXPECT_EQ(CellText(petrova, ColLength1), QStringLiteral("3.0"));
    // One second of talk holds bursts at 0–0.25, 0.35–0.6 and 0.7–0.95 s: 0.75 s of tone over a
    // span of 0.95 s. The wide tolerance leaves the analysis free in how it counts the pauses.
    EXPECT_NEAR(petrova.figures->answers[0].talkS, 1.0, 0.5);
    // Nothing but noise of at most 30 units either way, so next to no speech may be found.
    EXPECT_NEAR(petrova.figures->answers[1].talkS, 0.0, 0.3);
    EXPECT_EQ(CellText(petrova, ColLength3), QStringLiteral("—"));
    // The tree: all records, the dates newest first, their classes.
    QTreeWidgetItem *all = window->tree->topLevelItem(0);
    ASSERT_EQ(all->childCount(), 2);
    EXPECT_EQ(all->child(0)->text(0), QStringLiteral("12_01_2025"));
    EXPECT_EQ(all->child(1)->childCount(), 2);
}

TEST_F(TeacherWindowTest, ClassFilterAndSortingByAnyColumn)
{
    OpenAndWait();
    // Leaves Иванов with a second answer of 6 s and Петрова with one of 5 s, two different values
    // for the sorting below.
    window->tree->setCurrentItem(TreeItem("05_09_2024", "9А"));
    EXPECT_EQ(window->proxy->rowCount(), 2);
    // A click on the header sorts by that column's numbers.
    QHeaderView *header = window->table->horizontalHeader();
    // The click goes to the viewport, which receives a header's mouse events, at a point just
    // inside the column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(ColLength2) + 5, header->height() / 2));
    const QStringList ascending = Column(ColStudent);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(ColLength2) + 5, header->height() / 2));
    QStringList descending = Column(ColStudent);
    // Which direction the first click gives is not assumed: the two orders must merely be each
    // other's reverse.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(ascending, descending);
    // Taken after the second click, it decides who must be on top: Иванов with 6 s when
    // descending, Петрова with 5 s when ascending.
    const bool down = header->sortIndicatorOrder() == Qt::DescendingOrder;
    EXPECT_EQ(header->sortIndicatorSection(), ColLength2);
    EXPECT_EQ(window->proxy->index(0, ColStudent).data().toString(),
              down ? QStringLiteral("Иванов Иван") : QStringLiteral("Петрова Анна")) << "6 s and 5 s as numbers";
    window->tree->setCurrentItem(TreeItem("05_09_2024"));
    EXPECT_EQ(window->proxy->rowCount(), 3);
    window->tree->setCurrentItem(window->tree->topLevelItem(0));
    EXPECT_EQ(window->proxy->rowCount(), 4);
}

TEST_F(TeacherWindowTest, CsvOfTheShownTable)
{
    OpenAndWait();
    // One student is left in the table, so the file must have two lines, the header and his.
    window->tree->setCurrentItem(TreeItem("05_09_2024", "9Б"));
    const QString csv = dir.path() + QStringLiteral("/table.csv");
    window->SaveCsv(csv);
    const QByteArray bytes = ReadFileBytes(csv);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the UTF-8 mark are cut off first; dropping empty parts removes the piece
    // after the last line end.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"05_09_2024\",\"9Б\",\"Сидоров Пётр\",\"5.0\","))) << lines[1].toStdString();
    // A file that cannot be written is named in a box.
    window->SaveCsv(dir.path() + QStringLiteral("/missing/table.csv"));
    // One box after two saves: the first, successful save showed none.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("table.csv")));
}

TEST_F(TeacherWindowTest, DeletingAClassNamesStudentsAndFilesFirst)
{
    OpenAndWait();
    window->tree->setCurrentItem(TreeItem("05_09_2024", "9А"));
    // Replies are used in order: No for the first request, Yes for the second.
    boxes.answers = {MsgResult::No, MsgResult::Yes};
    window->DeleteChosen();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::YesNo);
    // Two students with three and two answers make five files.
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("класса 9А за 05_09_2024: учеников — 2, файлов — 5")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "/05_09_2024/9А/Иванов Иван/Answer1.wav")) << "No keeps everything";
    // Attached after the refused request, so what it catches belongs to the confirmed deletion.
    QSignalSpy shown(window.get(), &TeacherWindow::recordsShown);
    window->DeleteChosen();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    ASSERT_TRUE(shown.wait(10000)) << "the records are read again";
    EXPECT_FALSE(QFileInfo::exists(root + "/05_09_2024/9А"));
    // The other class of the same date must survive.
    EXPECT_TRUE(QFileInfo::exists(root + "/05_09_2024/9Б/Сидоров Пётр/Answer1.wav"));
    EXPECT_EQ(Column(ColStudent), (QStringList{"Орлова Ольга", "Сидоров Пётр"}));
    // "Все записи" is no date: nothing to delete, and the button says so.
    window->tree->setCurrentItem(window->tree->topLevelItem(0));
    EXPECT_FALSE(window->deleteAction->isEnabled());
}

TEST_F(TeacherWindowTest, DeletingAClassReplacedByALinkIsRefused)
{
    OpenAndWait();
    QTemporaryDir outside;
    WriteStudent(outside.path(), "x", "y", "Чужой Ученик", {{{1, 0.5}, {0, 0}, {0, 0}}});
    // Chosen while the folder is still a real one; it is swapped for a link afterwards, so the
    // window's list no longer matches the disk.
    window->tree->setCurrentItem(TreeItem("05_09_2024", "9Б"));
    ASSERT_TRUE(QDir(root + "/05_09_2024/9Б").removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path() + "/x/y", root + "/05_09_2024/9Б"));
    window->DeleteChosen();
    // The only box is the error: the refusal comes before any question is asked.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    // Following the link would have removed this file, which lies outside the records.
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/x/y/Чужой Ученик/Answer1.wav"));
}

TEST_F(TeacherWindowTest, ExportOfAClassAsOpusWithAnIndexPage)
{
    OpenAndWait();
    window->tree->setCurrentItem(TreeItem("05_09_2024", "9А"));
    const QString target = dir.path() + QStringLiteral("/copies");
    QDir().mkpath(target);
    window->ExportTo(target);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Information) << boxes.boxes[0].text.toStdString();
    const QString folder = target + QStringLiteral("/Ответы учеников 9А 05_09_2024");
    const QString page = QString::fromUtf8(ReadFileBytes(folder + "/index.html"));
    // One player for each existing answer, three and two; the missing third answer of Петрова gets
    // none.
    EXPECT_EQ(page.count(QStringLiteral("<audio")), 5);
    EXPECT_TRUE(page.contains(QStringLiteral("Петрова Анна")));
    const QString opus = folder + QStringLiteral("/05_09_2024 9А Иванов Иван/Answer2.opus");
    ASSERT_TRUE(QFileInfo::exists(opus));
    // An Ogg stream starts with these four bytes, so the file was really encoded and not just
    // renamed.
    EXPECT_TRUE(ReadFileBytes(opus).startsWith("OggS"));
    EXPECT_LT(QFileInfo(opus).size(), QFileInfo(root + "/05_09_2024/9А/Иванов Иван/Answer2.wav").size() / 5);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/05_09_2024 9А Петрова Анна/Answer3.opus")));
}

TEST_F(TeacherWindowTest, TaskOneTextWithTheSkippedWordsMarked)
{
    OpenAndWait();
    window->table->setCurrentIndex(window->proxy->index(1, 0));
    // The HTML is needed for the strike-through, which plain text loses; the plain text below
    // shows that the brackets survived.
    const QString html = window->readingText->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("line-through"))) << html.toStdString();
    EXPECT_TRUE(window->readingText->toPlainText().contains(QStringLiteral("The <old> castle")));
    // Петрова was measured, so her reading has no words but the note set by the source.
    window->table->setCurrentIndex(window->proxy->index(2, 0));
    EXPECT_TRUE(window->readingText->toPlainText().contains(QStringLiteral("Текст задания не сохранён")));
}

TEST_F(TeacherWindowTest, TabAndShiftTabLeaveTheTableTheArrowsMoveInIt)
{
    OpenAndWait();
    window->activateWindow();
    // Without an active window the application has no focus widget, and the focus checks below
    // would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        Qt::Key key;
        const char *what;
    } keys[] = {{Qt::Key_Tab, "Tab"}, {Qt::Key_Backtab, "Shift+Tab"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.what);
        // Set again on each pass, because the key before it has moved the focus away.
        window->table->setFocus();
        window->table->setCurrentIndex(window->proxy->index(0, 0));
        ASSERT_EQ(QApplication::focusWidget(), window->table);
        // A table view by default uses Tab to step from cell to cell, which would trap a keyboard
        // user inside it.
        QTest::keyClick(window->table, k.key);
        EXPECT_NE(QApplication::focusWidget(), window->table) << "the key stayed in the table";
        // Focus lost altogether would also pass the check above.
        EXPECT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(window->table->currentIndex().row(), 0);
    }
    // Inside the table the arrows move between the students.
    window->table->setFocus();
    window->table->setCurrentIndex(window->proxy->index(0, 0));
    QTest::keyClick(window->table, Qt::Key_Down);
    EXPECT_EQ(window->table->currentIndex().row(), 1);
    EXPECT_EQ(QApplication::focusWidget(), window->table);
}

TEST_F(TeacherWindowTest, EveryActionHasAShortcutAndAMenuEntry)
{
    OpenAndWait();
    const QAction *actions[] = {window->openAction, window->exportAction, window->csvAction, window->deleteAction,
                                window->nextAction};
    QList<QKeySequence> taken;
    for (const QAction *action : actions) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(action->shortcut().isEmpty());
        bool inMenuBar = false;
        // An action knows the objects it was added to; it counts as found when one of them is a
        // menu that hangs in the menu bar.
        for (QObject *object : action->associatedObjects()) {
            auto *menu = qobject_cast<QMenu *>(object);
            inMenuBar = inMenuBar || (menu && window->menuBar()->actions().contains(menu->menuAction()));
        }
        EXPECT_TRUE(inMenuBar) << "no menu entry";
        EXPECT_TRUE(action->toolTip().contains(action->shortcut().toString(QKeySequence::NativeText)))
            << action->toolTip().toStdString();
    }
    // No key does two things: every action of the window's menus, each of its shortcuts once.
    for (QAction *menu : window->menuBar()->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            // An action may have several shortcuts, and a clash in a secondary one matters as much
            // as in the first.
            for (const QKeySequence &key : action->shortcuts()) {
                EXPECT_FALSE(taken.contains(key)) << key.toString().toStdString();
                taken << key;
            }
        }
    }
    EXPECT_EQ(window->nextAction->shortcut(), QKeySequence(Qt::Key_F3));

    // The shortcuts act from the keyboard: deleting a class asks first (answered No).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->tree->setCurrentItem(TreeItem("05_09_2024", "9Б"));
    window->table->setFocus();
    // One reply for each of the two keys, Ctrl+D and Delete.
    boxes.answers = {MsgResult::No, MsgResult::No};
    QTest::keyClick(window->table, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(window->table, Qt::Key_Delete);
    ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.texts().toStdString();
    for (const auto &box : boxes.boxes)
        EXPECT_TRUE(box.text.contains(QStringLiteral("класса 9Б за 05_09_2024"))) << box.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "/05_09_2024/9Б/Сидоров Пётр/Answer1.wav"));
    // F3 moves to the next student.
    window->tree->setCurrentItem(window->tree->topLevelItem(0));
    // All records are shown again first: class 9Б has a single student and F3 would have nowhere
    // to go.
    window->table->setCurrentIndex(window->proxy->index(0, 0));
    QTest::keyClick(window->table, Qt::Key_F3);
    EXPECT_EQ(window->table->currentIndex().row(), 1);
}

// Walks the accessible tree below `node`; every showing object a user operates must carry a name.
void CollectUnnamed(QAccessibleInterface *node, const QString &chain, QStringList &unnamed, int &operable)
{
    // Roles a user operates. Other roles need no name, but the walk still descends into them,
    // since controls sit inside groups and panes.
    static const QSet<QAccessible::Role> kOperable = {
        QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton,  QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::Slider, QAccessible::SpinBox,     QAccessible::PageTab,
        QAccessible::ButtonMenu,  QAccessible::ButtonDropDown, QAccessible::Table, QAccessible::Tree,
        QAccessible::List,        QAccessible::MenuItem, QAccessible::Dial};
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        // A hidden node is skipped together with everything below it.
        if (!child || child->state().invisible)
            continue;
        // The path carries each role as a hexadecimal number and the name, so a failure tells
        // where the unnamed control sits.
        const QString here = chain + QStringLiteral(" > ") + QString::number(int(child->role()), 16) + QLatin1Char(' ')
            + child->text(QAccessible::Name);
        if (kOperable.contains(child->role())) {
            ++operable;
            if (child->text(QAccessible::Name).trimmed().isEmpty()) {
                // An accessible node need not have a QObject behind it, hence the fallback text.
                const QObject *object = child->object();
                unnamed << here + QStringLiteral(" (%1 %2)").arg(object ? object->metaObject()->className() : "?",
                                                                 object ? object->objectName() : QString());
            }
        }
        // Table cells and tree items are named by their text.
        if (child->role() != QAccessible::Table && child->role() != QAccessible::Tree)
            CollectUnnamed(child, here, unnamed, operable);
    }
}

TEST_F(TeacherWindowTest, EveryControlHasANameThePositionIsInSeconds)
{
    OpenAndWait();
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(root, nullptr);
    QStringList unnamed;
    int operable = 0;
    CollectUnnamed(root, window->windowTitle(), unnamed, operable);
    // Guards against a walk that reaches nothing, in which case the list of unnamed controls would
    // be empty too.
    EXPECT_GE(operable, 12) << "the walk found the window's controls";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();

    // The position bar counts milliseconds; a screen reader hears seconds.
    window->positionBar->setRange(0, 90500);
    window->positionBar->setValue(12400);
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(window->positionBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::Slider);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Позиция прослушивания"));
    QAccessibleValueInterface *value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 12);
    EXPECT_EQ(value->maximumValue().toInt(), 90);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("00:12 из 01:30"));
    value->setCurrentValue(30);
    // Setting works the other way round: 30 s becomes 30000 ms on the bar.
    EXPECT_EQ(window->positionBar->value(), 30000);
    // 500 s would be 500000 ms, past the end at 90500.
    value->setCurrentValue(500);
    EXPECT_EQ(window->positionBar->value(), 90500) << "kept within the answer";
}

} // namespace

// The window on the answer feedback's own figures: kept ones shown at once, an answer newer
// than its kept figures measured again, and what was computed kept for the next opening.
TEST(TeacherWindowFeedback, KeptFiguresUsedUntilAnAnswerIsNewer)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString ivanov = root + "/05_09_2024/9А/Иванов Иван";
    const QString petrova = root + "/05_09_2024/9А/Петрова Анна";
    WriteStudent(root, "05_09_2024", "9А", "Иванов Иван", {{{4, 2}, {0, 0}, {0, 0}}});
    WriteStudent(root, "05_09_2024", "9А", "Петрова Анна", {{{3, 1}, {0, 0}, {0, 0}}});
    // Kept after the answers: a file time in a later millisecond than theirs.
    QThread::msleep(20);
    feedback::RecordFigures kept;
    // Differs from both files, made with 2 s and 1 s of talk, so 3.75 marks figures that were
    // kept. The table rounds it to 3.8.
    kept.answers[0] = {true, 4, 3.75};
    ASSERT_TRUE(feedback::KeepFigures(ivanov, kept));
    ASSERT_TRUE(feedback::KeepFigures(petrova, kept));
    // Petrova's answer is recorded again after her figures were kept (they are an hour old).
    QFile figuresFile(petrova + "/Figures.json");
    // The file time can be set on an open file only; this mode leaves the contents as they are.
    ASSERT_TRUE(figuresFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(figuresFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    figuresFile.close();

    MessageBoxRecorder boxes;
    TeacherWindow window(FeedbackFiguresSource());
    window.show();
    // Both spies come before OpenRecords, since the worker may finish its one student while the
    // test still waits for the list.
    QSignalSpy complete(&window, &TeacherWindow::figuresComplete);
    QSignalSpy shown(&window, &TeacherWindow::recordsShown);
    window.OpenRecords(root);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(window.model->Row(0).record.student, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(CellText(window.model->Row(0), ColTalk1), QStringLiteral("3.8")) << "kept, shown at once";
    // The answer is newer than its kept figures: they are not shown, it is measured again (the
    // worker may already have done so).
    EXPECT_TRUE(!window.model->Row(1).figures || window.model->Row(1).figures->answers[0].talkS != 3.75)
        << "newer answer: computed again";
    // The count is looked at first: wait() notices signals sent after it is called, so one that
    // has already arrived would be waited for in vain.
    ASSERT_TRUE(complete.count() > 0 || complete.wait(60000));
    EXPECT_NEAR(window.model->Row(1).figures->answers[0].talkS, 1.0, 0.5);
    // 3.0 is the length of her file; the outdated figures said 4.
    EXPECT_EQ(CellText(window.model->Row(1), ColLength1), QStringLiteral("3.0"));
    // Read back from her folder, to show that the new figures replaced the old ones there and not
    // just in the window.
    const auto keptNow = feedback::ReadKeptFigures(petrova);
    ASSERT_TRUE(keptNow.has_value());
    EXPECT_NEAR(keptNow->answers[0].talkS, window.model->Row(1).figures->answers[0].talkS, 1e-6);
    EXPECT_TRUE(boxes.boxes.empty());
}
