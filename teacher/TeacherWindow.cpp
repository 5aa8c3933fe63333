/*
 * Runs the window in which a teacher browses, plays, exports and deletes students' recorded
 * answers. OpenRecords empties the model and the tree and starts the loader, whose signals then
 * add rows, tree items and figures in batches. The tree's current item sets the proxy's filter and
 * the table shows the proxy, so a table row is not a model row: CurrentSourceRow and ChosenRows
 * translate between them. One player serves the three answer buttons, followed by a timer and
 * playingAnswer. Opening or deleting records stops the loader and the player first.
 */
#include "TeacherWindow.h"
#include "Reading.h"

#include "ClassExport.h"
#include "Errors.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Records.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace teacher {

namespace {

const QString kTitle = QStringLiteral("Ответы учеников OrvikОГЭ English");

// The date and class that a tree item stands for (both empty for "Все записи").
std::pair<QString, QString> ItemFilter(const QTreeWidgetItem *item)
{
    // The depth in the tree tells the kind of item: no parent is the root, a parent without a
    // parent of its own is a date, anything deeper is a class. A class item 9А under date D gives
    // {D, 9А}, the date item alone {D, ""}.
    if (!item || !item->parent())
        return {};
    if (!item->parent()->parent())
        return {item->text(0), {}};
    return {item->parent()->text(0), item->text(0)};
}

// Shared by the constructor, which gives the slider this object name, and by the accessibility
// factory, which finds the slider by it.
const QString kPositionBarName = QStringLiteral("positionBar");

// The position bar counts milliseconds; a screen reader is given seconds, and the position as
// text ("00:12 из 01:30").
class PositionBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PositionBarAccessible(QSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is the second base class, so the cast is needed to adjust the
        // pointer before it turns into void*. Other interface types go on to QAccessibleWidget.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return FormatAnswerLength(slider()->value()) + QStringLiteral(" из ") + FormatAnswerLength(slider()->maximum());
        return QAccessibleWidget::text(t);
    }
    // Whole seconds, rounded down: 12900 ms is reported as 12.
    QVariant currentValue() const override { return slider()->value() / 1000; }
    void setCurrentValue(const QVariant &value) override
    {
        // Seconds come in and milliseconds go out. The bounds are applied while the value is still
        // a double, so a huge request cannot overflow the int: on a bar of 90500 ms, 12 becomes
        // 12000 and 200 becomes 90500.
        const double ms = qBound(double(slider()->minimum()), value.toDouble() * 1000.0, double(slider()->maximum()));
        slider()->setValue(int(ms));
        // Setting the value from code does not emit sliderReleased, and that is the signal the
        // window's seek handler listens to.
        emit slider()->sliderReleased(); // the player follows, as after a drag
    }
    QVariant maximumValue() const override { return slider()->maximum() / 1000; }
    QVariant minimumValue() const override { return slider()->minimum() / 1000; }
    QVariant minimumStepSize() const override { return 1; }

private:
    QSlider *slider() const { return static_cast<QSlider *>(object()); }
};

// Qt offers the objects it needs an interface for to the installed factories. Returning null
// leaves the object to the other factories and Qt's own, so the test is narrow: a slider with the
// bar's name, inside a TeacherWindow.
QAccessibleInterface *TeacherAccessibleFactory(const QString &, QObject *object)
{
    auto *slider = qobject_cast<QSlider *>(object);
    if (slider && slider->objectName() == kPositionBarName && slider->window()
        && slider->window()->inherits("teacher::TeacherWindow"))
        return new PositionBarAccessible(slider);
    return nullptr;
}

} // namespace

TeacherWindow::TeacherWindow(FiguresSource source, QWidget *parent)
    : QMainWindow(parent), m_source(std::move(source))
{
    setWindowTitle(kTitle);
    resize(1100, 700);

    model = new StudentTableModel(this);
    proxy = new ClassFilterProxy(this);
    proxy->setSourceModel(model);
    loader = new FiguresLoader(m_source, this);

    // A function-local static runs its initializer once per process, so a second window does not
    // install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(TeacherAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    // Every action is on the toolbar and in the menu bar, with a shortcut; F3 stays "next student".
    QToolBar *tools = addToolBar(QStringLiteral("Записи"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setMovable(false);
    // Makes one QAction and puts it both on the toolbar and in the given menu, so enabling or
    // disabling it shows in both places. The key list must not be empty: its first entry goes into
    // the tooltip.
    const auto addAction = [this, tools](QMenu *menu, const QString &text, const QList<QKeySequence> &keys, auto slot) {
        QAction *action = tools->addAction(text, this, slot);
        action->setShortcuts(keys);
        // The ellipsis is dropped from the tooltip: "Открыть папку…" with Ctrl+O reads "Открыть
        // папку (Ctrl+O)". An action with two shortcuts, such as deletion, names only the first.
        action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QChar(0x2026)),
                                                         keys.first().toString(QKeySequence::NativeText)));
        menu->addAction(action);
        return action;
    };
    QMenu *records = menuBar()->addMenu(QStringLiteral("&Записи"));
    openAction = addAction(records, QStringLiteral("Открыть папку…"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, &TeacherWindow::ChooseFolder);
    exportAction = addAction(records, QStringLiteral("Сохранить копию для учителя…"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                             &TeacherWindow::ChooseExportFolder);
    csvAction = addAction(records, QStringLiteral("Таблица в CSV…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &TeacherWindow::ChooseCsvFile);
    records->addSeparator();
    deleteAction = addAction(records, QStringLiteral("Удалить записи…"),
                             {QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(QKeySequence::Delete)},
                             &TeacherWindow::DeleteChosen);
    records->addSeparator();
    QAction *quit = records->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu *students = menuBar()->addMenu(QStringLiteral("&Ученики"));
    nextAction = addAction(students, QStringLiteral("Следующий ученик"), {QKeySequence(Qt::Key_F3)}, &TeacherWindow::NextStudent);
    tools->addSeparator();
    rootLabel = new QLabel(this);
    rootLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rootLabel->setAccessibleName(QStringLiteral("Папка записей"));
    tools->addWidget(rootLabel);
    // The button that shows the actions a narrow window has no room for.
    if (auto *more = tools->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("Другие действия"));

    tree = new QTreeWidget(this);
    tree->setHeaderLabel(QStringLiteral("Даты и классы"));
    tree->setAccessibleName(QStringLiteral("Даты и классы"));
    connect(tree, &QTreeWidget::currentItemChanged, this, &TeacherWindow::TreeSelectionChanged);

    table = new QTableView(this);
    // The model goes in before anything uses selectionModel(): setModel gives the view a new
    // selection model, and a connection made earlier would stay with the old one.
    table->setModel(proxy);
    table->setSortingEnabled(true);
    table->sortByColumn(ColDate, Qt::DescendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(ColStudent, 240); // a surname, a first name and, in shared records, the account
    table->setWordWrap(false);
    // Tab and Shift+Tab leave the table; the arrows move between its cells.
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Ученики и показатели ответов"));
    // Emitted when the current row changes, not when the arrows move between cells of one student,
    // so the text is not rebuilt for each cell.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TeacherWindow::CurrentStudentChanged);
    connect(table, &QTableView::doubleClicked, this, [this] { PlayAnswer(1); });

    // Listening: three answer buttons, stop, the position bar; the task 1 text below.
    auto *listen = new QWidget(this);
    auto *listenRow = new QHBoxLayout;
    for (int k = 0; k < 3; ++k) {
        playButtons[k] = new QToolButton(listen);
        playButtons[k]->setText(QStringLiteral("▶ Ответ %1").arg(k + 1));
        playButtons[k]->setObjectName(QStringLiteral("playAnswer%1").arg(k + 1));
        playButtons[k]->setAccessibleName(QStringLiteral("Прослушать ответ %1").arg(k + 1));
        connect(playButtons[k], &QToolButton::clicked, this, [this, k] { PlayAnswer(k + 1); });
        listenRow->addWidget(playButtons[k]);
    }
    stopButton = new QToolButton(listen);
    stopButton->setText(QStringLiteral("■ Стоп"));
    stopButton->setAccessibleName(QStringLiteral("Остановить прослушивание"));
    stopButton->setEnabled(false);
    connect(stopButton, &QToolButton::clicked, this, &TeacherWindow::StopPlayback);
    listenRow->addWidget(stopButton);
    positionBar = new QSlider(Qt::Horizontal, listen);
    // The accessibility factory recognises the bar by this name; without it a screen reader would
    // get Qt's plain slider with raw milliseconds.
    positionBar->setObjectName(kPositionBarName);
    positionBar->setAccessibleName(QStringLiteral("Позиция прослушивания"));
    positionBar->setPageStep(5000);
    positionBar->setSingleStep(1000);
    positionBar->setEnabled(false);
    connect(positionBar, &QSlider::sliderReleased, this, [this] {
        // The bar stays enabled after an answer has played to its end, though UpdatePosition has
        // closed the player by then, so a release may come with nothing open.
        if (player->isOpen()) {
            try {
                // A seek that throws is dropped without a message; while the timer runs, the next
                // UpdatePosition sets the bar back to the player's real position.
                player->SetPosition(positionBar->value());
            } catch (const OrvikError &) {
            }
        }
    });
    listenRow->addWidget(positionBar, 1);
    timeLabel = new QLabel(QStringLiteral("00:00 / 00:00"), listen);
    timeLabel->setAccessibleName(QStringLiteral("Прослушано"));
    listenRow->addWidget(timeLabel);
    readingText = new QTextBrowser(listen);
    readingText->setPlaceholderText(QStringLiteral("Текст задания 1 с отмеченными пропусками"));
    readingText->setAccessibleName(QStringLiteral("Текст задания 1 с отмеченными пропусками"));
    auto *listenLayout = new QVBoxLayout(listen);
    listenLayout->setContentsMargins(0, 0, 0, 0);
    listenLayout->addLayout(listenRow);
    listenLayout->addWidget(readingText);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(table);
    right->addWidget(listen);
    // Extra height is shared three to one between the table and the listening pane.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tree);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    setCentralWidget(split);

    statusText = new QLabel(this);
    statusText->setAccessibleName(QStringLiteral("Состояние"));
    statusBar()->addWidget(statusText, 1);
    progress = new QProgressBar(this);
    progress->setMinimumWidth(220); // "Показатели: 1234 из 50000" on one line
    progress->setMaximumWidth(260);
    progress->setFormat(QStringLiteral("Показатели: %v из %m"));
    progress->setAccessibleName(QStringLiteral("Ход вычисления показателей"));
    progress->hide();
    statusBar()->addPermanentWidget(progress);

    player = new audio::MediaPlayer(this);
    positionTimer = new QTimer(this);
    // Ten updates a second, but only while an answer is open: PlayAnswer starts the timer, and
    // StopPlayback or the end of the answer stops it.
    positionTimer->setInterval(100);
    connect(positionTimer, &QTimer::timeout, this, &TeacherWindow::UpdatePosition);

    connect(loader, &FiguresLoader::rowsFound, this, &TeacherWindow::RowsFound);
    // Batches name students by model row, so they are compared with CurrentSourceRow and not with
    // the table's row, which sorting and filtering shift. The text is rebuilt only when the
    // student shown is in the batch.
    connect(loader, &FiguresLoader::keptFound, this, [this](const std::vector<std::pair<int, feedback::RecordFigures>> &batch) {
        const int current = CurrentSourceRow();
        model->SetFigures(batch);
        if (std::any_of(batch.begin(), batch.end(), [current](const auto &item) { return item.first == current; }))
            ShowReadingText();
    });
    connect(loader, &FiguresLoader::listed, this, &TeacherWindow::RecordsListed);
    // Figures computed one at a time take the same path: the placeholder in the text pane gives
    // way to the marked text once the current student's figures arrive.
    connect(loader, &FiguresLoader::figuresReady, this, [this](int row, const feedback::RecordFigures &f) {
        model->SetFigures(row, f);
        if (row == CurrentSourceRow())
            ShowReadingText();
    });
    connect(loader, &FiguresLoader::progress, this, [this](int done, int total) {
        progress->setRange(0, total);
        progress->setValue(done);
    });
    connect(loader, &FiguresLoader::finished, this, [this] {
        // Hidden before the signal goes out, so a receiver of figuresComplete already finds the
        // bar gone.
        progress->hide();
        emit figuresComplete();
    });
    // No student is current yet, so this call disables the answer buttons and empties the text
    // pane. It uses the table, the model, the buttons and the text pane, and therefore comes after
    // they are built.
    CurrentStudentChanged();
}

TeacherWindow::~TeacherWindow()
{
    // The loader, the timer and the player are stopped here because the child widgets their
    // handlers use are deleted only later, by the QObject base destructor.
    loader->Stop();
    positionTimer->stop();
    player->Close();
}

void TeacherWindow::OpenRecords(const QString &root)
{
    // Comes before the rows are cleared: batches of the earlier folder carry row numbers that mean
    // nothing in the new list.
    loader->Stop();
    StopPlayback();
    m_root = QDir::cleanPath(root);
    rootLabel->setText(QDir::toNativeSeparators(m_root));
    // The tree is read on the worker; rows, then their figures, arrive in batches.
    model->SetRows({});
    // The model is empty at this point, so only the "Все записи" item is made. It has to exist
    // before the loader starts, since AddToTree adds nothing without it.
    FillTree();
    statusText->setText(QStringLiteral("Чтение папки записей…"));
    progress->hide();
    loader->Open(m_root);
}

void TeacherWindow::FillTree()
{
    // Clearing the tree and choosing an item would each emit currentItemChanged and set the filter
    // halfway through. The signals are held back and TreeSelectionChanged is called once by hand
    // at the end.
    const QSignalBlocker block(tree);
    tree->clear();
    auto *all = new QTreeWidgetItem(tree, {QStringLiteral("Все записи")});
    AddToTree(model->Rows().begin(), model->Rows().end());
    tree->expandAll();
    tree->setCurrentItem(all);
    TreeSelectionChanged();
}

void TeacherWindow::AddToTree(std::vector<StudentRow>::const_iterator first, std::vector<StudentRow>::const_iterator last)
{
    // The root item made by FillTree; dates hang under it and classes under dates.
    QTreeWidgetItem *all = tree->topLevelItem(0);
    if (!all)
        return;
    const QSignalBlocker block(tree);
    // The scan lists students grouped by date, then class: a batch continues the last group.
    QTreeWidgetItem *date = all->childCount() ? all->child(all->childCount() - 1) : nullptr;
    // Only the last date and its last class are compared with the new rows. Rows must therefore
    // arrive grouped: a date that came back after another one would get a second item.
    QTreeWidgetItem *cls = date && date->childCount() ? date->child(date->childCount() - 1) : nullptr;
    for (auto row = first; row != last; ++row) {
        if (!date || date->text(0) != row->record.date) {
            date = new QTreeWidgetItem(all, {row->record.date});
            date->setExpanded(true);
            // The next date can begin with the same class. After date D1 with 9А, a row of D2 with
            // 9А would otherwise match the old class item, and D2 would show no class at all.
            cls = nullptr;
        }
        if (!cls || cls->text(0) != row->record.className)
            cls = new QTreeWidgetItem(date, {row->record.className});
    }
}

void TeacherWindow::RowsFound(const std::vector<StudentRecord> &records)
{
    // Kept as an index and not as an iterator, because appending may move the rows in memory. With
    // 40 rows present and a batch of 10, the tree is given rows 40 to 49.
    const std::size_t first = model->Rows().size();
    model->AppendRows(records);
    AddToTree(model->Rows().begin() + std::ptrdiff_t(first), model->Rows().end());
    statusText->setText(QStringLiteral("Чтение папки записей… учеников: %1").arg(model->rowCount()));
    // The first student becomes current only while none is, so later batches do not take the
    // teacher away from a row already chosen. The proxy can be empty even with rows in the model,
    // when the filter hides them all.
    if (!table->currentIndex().isValid() && proxy->rowCount() > 0)
        table->setCurrentIndex(proxy->index(0, 0));
}

void TeacherWindow::RecordsListed(const QStringList &skipped, int toCompute)
{
    QString status = QStringLiteral("Учеников: %1").arg(model->rowCount());
    // A missing folder is reported here, once the scan has ended, and its message replaces the
    // count of students.
    if (!QFileInfo(m_root).isDir())
        status = QStringLiteral("Папка записей \"%1\" не найдена.").arg(QDir::toNativeSeparators(m_root));
    else if (!skipped.isEmpty())
        status += QStringLiteral("; пропущено (ссылки и посторонние файлы): %1").arg(skipped.size());
    statusText->setText(status);
    progress->setRange(0, toCompute);
    progress->setValue(0);
    // With nothing to compute the range is 0 to 0, which QProgressBar would show as an endless
    // busy indicator, so the bar stays hidden.
    progress->setVisible(toCompute > 0);
    emit recordsShown();
}

void TeacherWindow::TreeSelectionChanged()
{
    const auto [date, className] = ItemFilter(tree->currentItem());
    proxy->SetFilter(date, className);
    // Deletion needs at least a date. A class item carries its date too, so the action is off only
    // for "Все записи" or when no item is current.
    deleteAction->setEnabled(!date.isEmpty());
}

int TeacherWindow::CurrentSourceRow() const
{
    // The table's index belongs to the sorted and filtered proxy; model->Row takes the row of the
    // source model. The result is -1 when no student is current.
    const QModelIndex current = table->currentIndex();
    return current.isValid() ? proxy->mapToSource(current).row() : -1;
}

void TeacherWindow::CurrentStudentChanged()
{
    const int row = CurrentSourceRow();
    for (int k = 0; k < 3; ++k) {
        // The row is tested first, so model->Row is not called with -1. Playback is left alone
        // here: an answer already playing goes on while the teacher looks at other students.
        playButtons[k]->setEnabled(row >= 0
                                   && model->Row(row).record.answers.contains(QStringLiteral("Answer%1.wav").arg(k + 1)));
    }
    ShowReadingText();
}

void TeacherWindow::ShowReadingText()
{
    const int row = CurrentSourceRow();
    // Three cases follow: no student gives an empty pane, a student without figures a note that
    // they are being computed, and the rest the marked text.
    if (row < 0) {
        readingText->clear();
        return;
    }
    const StudentRow &student = model->Row(row);
    if (!student.figures) {
        readingText->setHtml(QStringLiteral("<p><i>Показатели ещё вычисляются…</i></p>"));
        return;
    }
    const feedback::ReadingFigures *reading = &student.figures->reading;
    // The table keeps no words of the text: they are read again for the student shown.
    std::optional<feedback::RecordFigures> full;
    // Words are missing although the text was analysed, so the kept figures are fetched by the
    // record's folder. The call is made directly, so the window waits for it.
    if (reading->analysed && reading->words.empty() && m_source.kept) {
        // Any failure leaves `full` empty, and the figures from the row are shown instead.
        try {
            full = m_source.kept(student.record.folder);
        } catch (...) {
        }
        // `full` is declared outside this block because the pointer must stay valid until the HTML
        // is built below.
        if (full)
            reading = &full->reading;
    }
    // The student's name is escaped, as it goes into HTML. The marked text is joined with + after
    // arg() has run, so a percent sign in it is not taken for a placeholder.
    readingText->setHtml(QStringLiteral("<p><b>%1</b> — задание 1</p>").arg(student.record.student.toHtmlEscaped())
                         + feedback::MarkedTextHtml(*reading));
}

void TeacherWindow::PlayAnswer(int k)
{
    const int row = CurrentSourceRow();
    // Stops the old answer even if the new request is then refused: asking for an answer the
    // student does not have leaves silence, not the previous recording.
    StopPlayback();
    if (row < 0 || k < 1 || k > 3)
        return;
    const StudentRecord &record = model->Row(row).record;
    const QString name = QStringLiteral("Answer%1.wav").arg(k);
    if (!record.answers.contains(name))
        return;
    try {
        player->FileName = QDir(record.folder).filePath(name);
        player->Open();
        // The length is asked for only after Open. The slider counts in int while the player gives
        // 64 bits, so the value is capped at INT_MAX.
        positionBar->setRange(0, int(qMin<qint64>(player->Length(), INT_MAX)));
        positionBar->setValue(0);
        player->Play();
    } catch (const OrvikError &error) {
        // StopPlayback has already reset the buttons and playingAnswer, so after a failure only
        // the player is left to close.
        player->Close();
        // The name and the error text go into one arg() call, so a "%3" inside a name is not
        // replaced by the error.
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Не удалось воспроизвести ответ %1 ученика %2: %3").arg(k).arg(record.student, error.message()),
                       MsgIcon::Error);
        return;
    }
    // Set only once Play has returned without an error, so a failed start does not make
    // NextStudent try to continue.
    playingAnswer = k;
    positionBar->setEnabled(true);
    stopButton->setEnabled(true);
    positionTimer->start();
    UpdatePosition();
}

void TeacherWindow::StopPlayback()
{
    // May be called when nothing plays; it brings the bar, the label and the stop button back to
    // their idle state either way.
    positionTimer->stop();
    player->Close();
    playingAnswer = 0;
    positionBar->setValue(0);
    positionBar->setEnabled(false);
    stopButton->setEnabled(false);
    timeLabel->setText(QStringLiteral("00:00 / 00:00"));
}

void TeacherWindow::UpdatePosition()
{
    if (!player->isOpen())
        return;
    const qint64 length = player->Length();
    const qint64 position = player->Position();
    // While the teacher holds the handle the bar is not moved under the mouse; the time label
    // still follows the player.
    if (!positionBar->isSliderDown())
        positionBar->setValue(int(qMin<qint64>(position, INT_MAX)));
    timeLabel->setText(FormatAnswerLength(position) + QStringLiteral(" / ") + FormatAnswerLength(length));
    // Both conditions are needed: a player that is not playing but stands before the end stays
    // open. Unlike StopPlayback, this branch does not set the bar back to zero.
    if (player->Mode() != audio::MediaMode::Playing && position >= length) {
        // Played to the end: the bar stays at the end until the next answer.
        positionTimer->stop();
        stopButton->setEnabled(false);
        playingAnswer = 0;
        player->Close();
    }
}

void TeacherWindow::NextStudent()
{
    // If answer 2 is playing, the next student's answer 2 starts. After an answer has ended by
    // itself the value is 0, and only the row moves.
    const int answer = playingAnswer;
    const QModelIndex current = table->currentIndex();
    // Counts in table order, so sorting and the filter decide who is next. With no current row it
    // starts at the top; on the last row nothing changes and playback goes on.
    const int next = current.isValid() ? current.row() + 1 : 0;
    if (next >= proxy->rowCount())
        return;
    table->setCurrentIndex(proxy->index(next, current.isValid() ? current.column() : 0));
    table->scrollTo(table->currentIndex());
    if (answer)
        PlayAnswer(answer);
}

std::vector<StudentRow> TeacherWindow::ChosenRows() const
{
    std::vector<StudentRow> rows;
    QModelIndexList selected = table->selectionModel()->selectedRows();
    // The selection comes in no promised order; sorting by proxy row gives the order seen in the
    // table.
    std::sort(selected.begin(), selected.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // One selected row does not count as a choice, because making a student current also selects
    // that row. With 25 students shown, one selected row gives all 25, and three selected rows
    // give those three.
    if (selected.size() > 1) {
        for (const QModelIndex &index : selected)
            rows.push_back(model->Row(proxy->mapToSource(index).row()));
        return rows;
    }
    for (int r = 0; r < proxy->rowCount(); ++r)
        rows.push_back(model->Row(proxy->mapToSource(proxy->index(r, 0)).row()));
    return rows;
}

void TeacherWindow::ChooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка с записями ответов"), m_root);
    // A cancelled dialog returns an empty string, here and in the two choosers below.
    if (!folder.isEmpty())
        OpenRecords(folder);
}

void TeacherWindow::ChooseExportFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Куда сохранить копию ответов"));
    if (!folder.isEmpty())
        ExportTo(folder);
}

void TeacherWindow::ChooseCsvFile()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Таблица в CSV"),
                                                      QStringLiteral("Ответы учеников.csv"),
                                                      QStringLiteral("Таблица CSV (*.csv)"));
    if (!file.isEmpty())
        SaveCsv(file);
}

void TeacherWindow::ExportTo(const QString &parentFolder)
{
    // The rows are copies, so figures that reach the model while the export handles events do not
    // change the list being written.
    const std::vector<StudentRow> rows = ChosenRows();
    if (rows.empty()) {
        ShowMessageBox(this, ApplicationTitle(), QStringLiteral("Нет учеников для сохранения."), MsgIcon::Information);
        return;
    }
    StopPlayback();
    const auto [date, className] = ItemFilter(tree->currentItem());
    // Class comes before date: for class 9А on date D the name is "Ответы учеников 9А D". "Все
    // записи" adds nothing.
    QString name = QStringLiteral("Ответы учеников");
    if (!className.isEmpty())
        name += QLatin1Char(' ') + className;
    if (!date.isEmpty())
        name += QLatin1Char(' ') + date;
    // The encoding runs here; the window stays painted (input waits) and the bar shows its way.
    setEnabled(false);
    // The status bar has a single progress bar, shared with the figures; its format is put back
    // after the export.
    progress->setFormat(QStringLiteral("Сохранение: %v из %m"));
    progress->show();
    QString page;
    try {
        page = ExportClass(rows, parentFolder, name, [this](int done, int total) {
            progress->setRange(0, total);
            progress->setValue(done);
            // Lets repaints and queued signals through but holds back keys and the mouse, so no
            // second action can start in the middle of the export.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const OrvikError &error) {
        // An empty page path marks the failure, so the success message below is skipped.
        page.clear();
        ShowMessageBox(this, ApplicationTitle(), QStringLiteral("Копия ответов не сохранена: %1").arg(error.message()),
                       MsgIcon::Error);
    }
    setEnabled(true);
    progress->setFormat(QStringLiteral("Показатели: %v из %m"));
    // The loader is not stopped for an export, so the bar stays visible if figures are still being
    // computed.
    progress->setVisible(loader->isRunning());
    if (!page.isEmpty()) {
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Ответы учеников (%1) сохранены: %2").arg(rows.size()).arg(QDir::toNativeSeparators(page)),
                       MsgIcon::Information);
    }
}

void TeacherWindow::SaveCsv(const QString &path)
{
    std::vector<StudentRow> rows;
    // Takes every row the table shows, in its order, whatever is selected; this differs from
    // ChosenRows.
    for (int r = 0; r < proxy->rowCount(); ++r)
        rows.push_back(model->Row(proxy->mapToSource(proxy->index(r, 0)).row()));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing table as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(TableCsv(rows)) < 0 || !file.commit()) {
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Не удалось записать файл \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()),
                       MsgIcon::Error);
    }
}

void TeacherWindow::DeleteChosen()
{
    const auto [date, className] = ItemFilter(tree->currentItem());
    // The tree decides what is deleted, not the rows selected in the table. The check is repeated
    // here because this method is public and can be called without the action.
    if (date.isEmpty()) {
        ShowMessageBox(this, ApplicationTitle(), QStringLiteral("Выберите дату или класс, записи которых нужно удалить."),
                       MsgIcon::Information);
        return;
    }
    // Made before the question, since the question states its counts. An empty folder in the plan
    // means refusal, with the reason in `refusal`.
    const DeletionPlan plan = PlanDeletion(m_root, date, className);
    if (plan.folder.isEmpty()) {
        ShowMessageBox(this, ApplicationTitle(), plan.refusal, MsgIcon::Error);
        return;
    }
    const QString what = className.isEmpty() ? QStringLiteral("за %1").arg(date)
                                             : QStringLiteral("класса %1 за %2").arg(className, date);
    const QString question = QStringLiteral("Удалить записи %1: учеников — %2, файлов — %3?\nУдалённые записи восстановить нельзя.")
                                 .arg(what).arg(plan.students).arg(plan.files);
    // Any result but Yes, such as closing the box, deletes nothing.
    if (ShowMessageBox(this, ApplicationTitle(), question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    // The loader may be reading these records and the player may hold one of their files open,
    // which on Windows can block its deletion.
    loader->Stop();
    StopPlayback();
    const QStringList left = DeleteRecords(m_root, plan);
    // The folder is read again even if something could not be deleted, so the window shows what is
    // really left on disk.
    OpenRecords(m_root);
    if (!left.isEmpty()) {
        // At most ten of the remaining entries are listed, to keep the box readable.
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Удалено не всё. Осталось:\n%1").arg(left.mid(0, 10).join(QLatin1Char('\n'))),
                       MsgIcon::Warning);
    }
}

} // namespace teacher
