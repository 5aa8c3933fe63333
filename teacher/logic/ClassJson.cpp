/*
 * Turns the table's rows into JSON, one flat object per student folder. ClassTable scans the tree,
 * gets each student's figures from the given source one after another on the calling thread, and
 * passes the rows to TableJson.
 */
#include "ClassRecords.h"

#include <QJsonObject>

namespace teacher {

QJsonArray TableJson(const std::vector<StudentRow> &rows)
{
    QJsonArray array;
    for (const StudentRow &row : rows) {
        QJsonObject object;
        object.insert(QStringLiteral("date"), row.record.date);
        object.insert(QStringLiteral("class"), row.record.className);
        object.insert(QStringLiteral("student"), row.record.student);
        object.insert(QStringLiteral("folder"), row.record.folder);
        if (row.figures) {
            // The figures' keys go beside "date" and "student", not into a nested object; insert
            // replaces an equal key, so a figure must not reuse one of those four names.
            const QJsonObject figures = feedback::ToJson(*row.figures);
            for (auto it = figures.begin(); it != figures.end(); ++it)
                object.insert(it.key(), it.value());
        }
        array.append(object);
    }
    return array;
}

QJsonArray ClassTable(const QString &root, const FiguresSource &source)
{
    std::vector<StudentRow> rows;
    for (const StudentRecord &record : ScanRecords(root).students) {
        StudentRow row;
        row.record = record;
        // Either function may be unset, and calling an empty std::function throws, hence both
        // tests.
        if (source.kept)
            row.figures = source.kept(record.folder);
        if (!row.figures && source.compute)
            row.figures = source.compute(record.folder, nullptr);
        rows.push_back(std::move(row));
    }
    return TableJson(rows);
}

FiguresSource FeedbackFiguresSource()
{
    return FiguresSource{
        [](const QString &folder) { return feedback::ReadKeptFigures(folder); },
        [](const QString &folder, const std::atomic<bool> *stop) { return feedback::KeptOrAnalysedFigures(folder, stop); },
    };
}

} // namespace teacher
