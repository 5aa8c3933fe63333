/*
 * Holds the class table as a Qt model, filters it by date and class, and finds the rows and
 * figures on a worker thread. FiguresLoader scans a tree (Open) or takes given folders (Start),
 * sends rows and kept figures in batches, then computes the missing figures one student at a time.
 * Everything reaches the receiver through signals emitted on the loader's thread. Row numbers in
 * them are positions in the scan, so after Open the batches must be appended in order to an empty
 * model. Each run has its own cancel flag, so deliveries still queued from a stopped run are
 * dropped.
 */
#include "StudentTable.h"

#include <QSemaphore>

#include <algorithm>
#include <utility>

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
    // A row number that no longer fits the table is ignored.
    if (row < 0 || row >= rowCount())
        return;
    m_rows[std::size_t(row)].figures = figures;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void StudentTableModel::AppendRows(const std::vector<StudentRecord> &records)
{
    if (records.empty())
        return;
    // Qt wants the last new row itself, not the one after it: 10 rows and 5 new ones give 10 to
    // 14. An empty list would put the last before the first, hence the return above.
    beginInsertRows({}, rowCount(), rowCount() + int(records.size()) - 1);
    for (const StudentRecord &record : records)
        m_rows.push_back(StudentRow{record, std::nullopt});
    endInsertRows();
}

void StudentTableModel::SetFigures(std::vector<std::pair<int, feedback::RecordFigures>> figures)
{
    // One signal covers the whole span: figures for rows 3, 40 and 7 announce 3 to 40. The
    // starting values leave `last` below `first` when no row was valid, and then nothing is
    // emitted.
    int first = rowCount(), last = -1;
    for (auto &[row, f] : figures) {
        if (row < 0 || row >= rowCount())
            continue;
        m_rows[std::size_t(row)].figures = std::move(f);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= first)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

int StudentTableModel::MissingFigures() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const StudentRow &r) { return !r.figures; }));
}

int StudentTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so any valid parent gets 0, as Qt expects of a flat model.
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
    // An empty date shows every row, even when a class is set.
    if (m_date.isEmpty())
        return true;
    // The cast is unchecked: the source model must be a StudentTableModel.
    const auto *model = static_cast<const StudentTableModel *>(sourceModel());
    const StudentRecord &record = model->Row(sourceRow).record;
    return record.date == m_date && (m_class.isEmpty() || record.className == m_class);
}

// Empties two lists of the reading that no table column uses, so batches of kept figures are
// lighter to copy between threads.
feedback::RecordFigures TableFigures(feedback::RecordFigures figures)
{
    figures.reading.words = {};
    figures.reading.skipped = {};
    return figures;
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
    // The flag has to be set before the wait, or the wait would last until the worker had done all
    // its work. A computation in progress receives the same flag and can end early.
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

void FiguresLoader::Open(const QString &root)
{
    Run(root, {});
}

void FiguresLoader::Start(std::vector<std::pair<int, QString>> jobs)
{
    Run({}, std::move(jobs));
}

void FiguresLoader::Run(const QString &scanRoot, std::vector<std::pair<int, QString>> jobs)
{
    // The previous run must have ended before the flag is replaced; the new flag then leaves the
    // old one set for deliveries still queued.
    Stop();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    FiguresLoader *self = this; // alive while the thread runs: Stop waits for it
    auto cancel = m_cancel;
    auto source = m_source;
    // One batch at a time waits for the UI thread; the worker waits for it to catch up.
    auto window = std::make_shared<QSemaphore>(1);
    m_thread.reset(QThread::create([self, cancel, source, window, scanRoot, jobs = std::move(jobs)]() mutable {
        // Hands `deliver` to the loader's thread; false when stopped meanwhile.
        const auto post = [&](std::function<void()> deliver) {
            // The short timeout matters: while Stop blocks the loader's thread, no delivery can
            // run to release the window, and an endless acquire would deadlock with that wait.
            while (!window->tryAcquire(1, 20))
                if (cancel->load())
                    return false;
            // Runs later on the thread of `self`. The flag is tested again there because Stop may
            // have come after queueing, and the window is released either way.
            QMetaObject::invokeMethod(self, [cancel, window, deliver = std::move(deliver)] {
                if (!cancel->load())
                    deliver();
                window->release();
            }, Qt::QueuedConnection);
            return true;
        };
        // Kept figures of `part`, handed over as one batch; the others are left for computing.
        std::vector<std::pair<int, QString>> toCompute;
        const auto loadKept = [&](auto begin, auto end) {
            std::vector<std::pair<int, feedback::RecordFigures>> kept;
            for (auto job = begin; job != end; ++job) {
                if (cancel->load())
                    return false;
                std::optional<feedback::RecordFigures> figures;
                try {
                    if (source.kept)
                        figures = source.kept(job->second);
                } catch (...) {
                }
                if (figures)
                    kept.emplace_back(job->first, TableFigures(std::move(*figures)));
                else
                    toCompute.push_back(*job);
            }
            // With nothing kept there is no batch to send, and that still counts as success; false
            // means only that the run was stopped.
            return kept.empty() || post([self, kept = std::move(kept)] { emit self->keptFound(kept); });
        };
        // A batch is small enough for the UI thread to take in well under 100 ms.
        constexpr std::size_t kBatch = 250;
        QStringList skipped;
        if (!scanRoot.isEmpty()) {
            // A whole tree: scanned here; each batch of rows is followed by its kept figures,
            // read while the UI thread takes the rows in.
            ScanResult scan = ScanRecords(scanRoot);
            skipped = scan.skipped;
            // Rows go out before their figures, and the queue keeps that order, so the model has a
            // row before its figures arrive. 600 students make batches of 250, 250 and 100.
            for (std::size_t first = 0; first < scan.students.size(); first += kBatch) {
                const std::size_t end = std::min(scan.students.size(), first + kBatch);
                std::vector<std::pair<int, QString>> part;
                std::vector<StudentRecord> rows;
                for (std::size_t i = first; i < end; ++i) {
                    // The folder is copied before the next line moves the record away.
                    part.emplace_back(int(i), scan.students[i].folder);
                    rows.push_back(std::move(scan.students[i]));
                }
                if (!post([self, rows = std::move(rows)] { emit self->rowsFound(rows); })
                    || !loadKept(part.begin(), part.end()))
                    return;
            }
        } else {
            for (std::size_t first = 0; first < jobs.size(); first += kBatch)
                if (!loadKept(jobs.begin() + std::ptrdiff_t(first), jobs.begin() + std::ptrdiff_t(std::min(jobs.size(), first + kBatch))))
                    return;
        }
        const int total = int(toCompute.size());
        if (!post([self, skipped, total] {
                emit self->listed(skipped, total);
                emit self->progress(0, total);
                // With nothing to compute the loop below does not run, so `finished` has to come
                // from here.
                if (total == 0)
                    emit self->finished();
            }))
            return;
        int done = 0;
        for (const auto &[row, folder] : toCompute) {
            if (cancel->load())
                return;
            feedback::RecordFigures figures;
            try {
                if (source.compute)
                    figures = source.compute(folder, cancel.get());
            } catch (...) {
                // A record that cannot be read keeps its answers marked absent.
            }
            // Tested after computing as well, since a computation cut short returns figures that
            // would otherwise be shown as real.
            if (cancel->load())
                return; // ended early: not a result
            ++done;
            if (!post([self, row, figures = std::move(figures), done, total] {
                    emit self->figuresReady(row, figures);
                    emit self->progress(done, total);
                    // `done` is the value copied for this delivery, so only the last student's
                    // delivery reports the end.
                    if (done == total)
                        emit self->finished();
                }))
                return;
        }
    }));
    m_thread->start(QThread::LowPriority);
}

} // namespace teacher
