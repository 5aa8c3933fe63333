#include "AnswerFacts.h"

#include "FilesReplace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace feedback {

namespace {
constexpr qint64 kMaxFactsBytes = 1024 * 1024;
}

QString AnswerFactsName() { return QStringLiteral("Answers.json"); }

std::optional<AnswerFacts> ReadAnswerFacts(const QString &recordFolder)
{
    QFile file(QDir(recordFolder).filePath(AnswerFactsName()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFactsBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    AnswerFacts facts;
    facts.variant = object.value(QLatin1String("variant")).toString();
    facts.readingText = object.value(QLatin1String("reading_text")).toString();
    for (const QJsonValue &window : object.value(QLatin1String("task2_windows_ms")).toArray()) {
        const QJsonArray pair = window.toArray();
        const qint64 begin = qint64(pair.at(0).toDouble(-1)), end = qint64(pair.at(1).toDouble(-1));
        if (pair.size() != 2 || begin < 0 || end < begin)
            return facts; // damaged windows are dropped, the rest stays usable
        facts.task2WindowsMs.emplace_back(begin, end);
    }
    return facts;
}

bool WriteAnswerFacts(const QString &recordFolder, const AnswerFacts &facts)
{
    QJsonObject object;
    object.insert(QLatin1String("variant"), facts.variant);
    object.insert(QLatin1String("reading_text"), facts.readingText);
    QJsonArray windows;
    for (const auto &[begin, end] : facts.task2WindowsMs)
        windows.append(QJsonArray{double(begin), double(end)});
    object.insert(QLatin1String("task2_windows_ms"), windows);
    return ReplaceFileContents(QDir(recordFolder).filePath(AnswerFactsName()),
                               QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace feedback
