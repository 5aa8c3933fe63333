#pragma once
// The students' table of the teacher's window: a model over the scanned records whose rows are
// filled in as their figures come, a filter by date and class, and the worker that computes the
// figures not kept beside the answers.
#include "ClassRecords.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QThread>

#include <atomic>
#include <memory>

namespace teacher {

// The role that carries the value a column sorts by (CellSortValue).
constexpr int SortRole = Qt::UserRole + 1;

class StudentTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StudentTableModel(QObject *parent = nullptr);

    // Replaces all rows (figures as given; missing ones stay empty until SetFigures).
    void SetRows(std::vector<StudentRow> rows);
    // Adds rows after the last one, without figures.
    void AppendRows(const std::vector<StudentRecord> &records);
    void SetFigures(int row, const feedback::RecordFigures &figures);
    // The figures of many rows, announced as one change.
    void SetFigures(std::vector<std::pair<int, feedback::RecordFigures>> figures);
    const std::vector<StudentRow> &Rows() const { return m_rows; }
    const StudentRow &Row(int row) const { return m_rows[std::size_t(row)]; }
    int MissingFigures() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<StudentRow> m_rows;
};

// Shows the rows of one date, or one class of a date; everything when the date is empty.
class ClassFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ClassFilterProxy(QObject *parent = nullptr);
    void SetFilter(const QString &date, const QString &className);
    QString date() const { return m_date; }
    QString className() const { return m_class; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_date, m_class;
};

// The figures of a row as the table keeps them: the words of the task 1 text and its skipped
// stretches are left out (a kept file may hold thousands); the text pane reads them again for
// the student selected.
feedback::RecordFigures TableFigures(feedback::RecordFigures figures);

// Reads a records tree and its figures on a worker thread and hands them to the thread that
// started it (the UI thread) in batches: the scanned rows (`rowsFound`), their kept figures
// (`keptFound`), then `listed`; after that the figures computed one record at a time
// (`figuresReady`, `progress`) and `finished` once all are done. The worker runs at most two
// batches ahead of the UI thread, so the window stays responsive however large the tree.
// Destroying it (or Stop) cancels the rest and stops the record being computed: the source's
// stop flag is set, and Stop returns when the source honours it.
class FiguresLoader : public QObject {
    Q_OBJECT
public:
    explicit FiguresLoader(FiguresSource source, QObject *parent = nullptr);
    ~FiguresLoader() override;
    // Scans `root` (ScanRecords) and loads its figures; rows are numbered in scan order.
    void Open(const QString &root);
    // Loads the figures of `jobs`, (row, record folder) pairs: kept ones first, then the others.
    void Start(std::vector<std::pair<int, QString>> jobs);
    void Stop();
    bool isRunning() const { return m_thread && m_thread->isRunning(); }

signals:
    void rowsFound(const std::vector<teacher::StudentRecord> &rows);
    void keptFound(const std::vector<std::pair<int, feedback::RecordFigures>> &figures);
    // Every row and every kept figure has been handed over; `toCompute` records follow.
    void listed(const QStringList &skipped, int toCompute);
    void figuresReady(int row, const feedback::RecordFigures &figures);
    void progress(int done, int total);
    void finished();

private:
    // Scans `scanRoot` unless it is empty, then loads the figures of the rows found or of `jobs`.
    void Run(const QString &scanRoot, std::vector<std::pair<int, QString>> jobs);

    FiguresSource m_source;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace teacher
