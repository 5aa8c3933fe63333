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
    void SetFigures(int row, const feedback::RecordFigures &figures);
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

// Computes figures on a worker thread, one record folder after the other, and hands each result
// to the thread that started it (the UI thread) with `figuresReady`; `finished` once all are done.
// Destroying it (or Stop) cancels the rest and waits for the folder being computed.
class FiguresLoader : public QObject {
    Q_OBJECT
public:
    explicit FiguresLoader(FiguresSource source, QObject *parent = nullptr);
    ~FiguresLoader() override;
    // `jobs`: (row, record folder) pairs. A loader runs one batch; Start again after Stop.
    void Start(std::vector<std::pair<int, QString>> jobs);
    void Stop();
    bool isRunning() const { return m_thread && m_thread->isRunning(); }

signals:
    void figuresReady(int row, const feedback::RecordFigures &figures);
    void progress(int done, int total);
    void finished();

private:
    FiguresSource m_source;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace teacher
