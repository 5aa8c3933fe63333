#include "StudentTable.h"

#include <algorithm>

namespace teacher {

StudentTableModel::StudentTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void StudentTableModel::SetRows(std::vector<StudentRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void StudentTableModel::SetFigures(int row, const feedback::RecordFigures &figures)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[std::size_t(row)].figures = figures;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int StudentTableModel::MissingFigures() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const StudentRow &r) { return !r.figures; }));
}

int StudentTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StudentTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StudentTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const StudentRow &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return CellText(row, index.column());
    case SortRole: return CellSortValue(row, index.column());
    case Qt::TextAlignmentRole:
        return index.column() > ColStudent ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ToolTipRole:
        if (index.column() > ColStudent && !row.figures)
            return QStringLiteral("Показатели ещё вычисляются");
        return {};
    default: return {};
    }
}

QVariant StudentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return ColumnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

ClassFilterProxy::ClassFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(SortRole);
    setSortLocaleAware(true);
}

void ClassFilterProxy::SetFilter(const QString &date, const QString &className)
{
    m_date = date;
    m_class = className;
    invalidateRowsFilter();
}

bool ClassFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_date.isEmpty())
        return true;
    const auto *model = static_cast<const StudentTableModel *>(sourceModel());
    const StudentRecord &record = model->Row(sourceRow).record;
    return record.date == m_date && (m_class.isEmpty() || record.className == m_class);
}

FiguresLoader::FiguresLoader(FiguresSource source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
}

FiguresLoader::~FiguresLoader()
{
    Stop();
}

void FiguresLoader::Stop()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

void FiguresLoader::Start(std::vector<std::pair<int, QString>> jobs)
{
    Stop();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const int total = int(jobs.size());
    emit progress(0, total);
    if (jobs.empty()) {
        emit finished();
        return;
    }
    FiguresLoader *self = this; // alive while the thread runs: Stop waits for it
    auto cancel = m_cancel;
    auto compute = m_source.compute;
    m_thread.reset(QThread::create([self, cancel, compute, jobs = std::move(jobs), total] {
        int done = 0;
        for (const auto &[row, folder] : jobs) {
            if (cancel->load())
                return;
            feedback::RecordFigures figures;
            try {
                figures = compute(folder);
            } catch (...) {
                // A record that cannot be read keeps its answers marked absent.
            }
            ++done;
            // Handed to the loader's own thread; dropped when the batch was stopped meanwhile.
            QMetaObject::invokeMethod(self, [self, cancel, row, figures, done, total] {
                if (cancel->load())
                    return;
                emit self->figuresReady(row, figures);
                emit self->progress(done, total);
                if (done == total)
                    emit self->finished();
            }, Qt::QueuedConnection);
        }
    }));
    m_thread->start(QThread::LowPriority);
}

} // namespace teacher
