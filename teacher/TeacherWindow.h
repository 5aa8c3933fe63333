#pragma once
// The teacher's window: the records of a folder as a tree of dates and classes and a table of
// students with their figures, playback of any answer with a position bar, the task 1 text with
// the skipped words marked, export (Ogg Opus and an HTML index; CSV) and deletion of a date or
// a class.
#include "ClassRecords.h"
#include "StudentTable.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QProgressBar;
class QSlider;
class QTableView;
class QTextBrowser;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace audio { class MediaPlayer; }

namespace teacher {

class TeacherWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TeacherWindow(FiguresSource source, QWidget *parent = nullptr);
    ~TeacherWindow() override;

    // Shows the records of `root`: the tree is read on a worker, its rows and kept figures come
    // in batches (recordsShown once all are in), the other figures as they are computed.
    void OpenRecords(const QString &root);
    QString RecordsRoot() const { return m_root; }

    // What the toolbar's actions do once a folder or file is chosen (tests call these).
    void ExportTo(const QString &parentFolder);
    void SaveCsv(const QString &path);
    void DeleteChosen();
    // Plays answer `k` (1..3) of the current student.
    void PlayAnswer(int k);
    void StopPlayback();
    // The next student of the table (the current answer plays on when one played).
    void NextStudent();
    // The students the export takes: the selected rows, else every row shown, in table order.
    std::vector<StudentRow> ChosenRows() const;

    StudentTableModel *model = nullptr;
    ClassFilterProxy *proxy = nullptr;
    FiguresLoader *loader = nullptr;
    QTreeWidget *tree = nullptr;      // "Все записи", then dates, then their classes
    QTableView *table = nullptr;
    QProgressBar *progress = nullptr; // figures still being computed
    QLabel *rootLabel = nullptr;
    QLabel *statusText = nullptr;
    QToolButton *playButtons[3] = {};
    QToolButton *stopButton = nullptr;
    QSlider *positionBar = nullptr;
    QLabel *timeLabel = nullptr;
    QTextBrowser *readingText = nullptr; // task 1: the text with the skipped words marked
    QAction *openAction = nullptr;
    QAction *exportAction = nullptr;
    QAction *csvAction = nullptr;
    QAction *deleteAction = nullptr;
    QAction *nextAction = nullptr;
    audio::MediaPlayer *player = nullptr;
    QTimer *positionTimer = nullptr;
    int playingAnswer = 0; // 1..3 while an answer plays

signals:
    // Every student of the folder opened last is listed, with the figures kept for them.
    void recordsShown();
    // All figures of the folder opened last are known.
    void figuresComplete();

private:
    void ChooseFolder();
    void ChooseExportFolder();
    void ChooseCsvFile();
    void FillTree();
    void AddToTree(std::vector<StudentRow>::const_iterator first, std::vector<StudentRow>::const_iterator last);
    void RowsFound(const std::vector<StudentRecord> &records);
    void RecordsListed(const QStringList &skipped, int toCompute);
    void TreeSelectionChanged();
    void CurrentStudentChanged();
    void ShowReadingText();
    void UpdatePosition();
    int CurrentSourceRow() const;

    FiguresSource m_source;
    QString m_root;
};

} // namespace teacher
