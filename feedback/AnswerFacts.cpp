#include "AnswerFacts.h"

#include "DurableFile.h"
#include "FilesReplace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace feedback {

namespace {
constexpr qint64 kMaxFactsBytes = 1024 * 1024;
constexpr std::size_t kMaxWindows = 6;
}

QString ExamTimeText(int timePercent)
{
    switch (timePercent) {
    case 150: return QStringLiteral("увеличенное ×1,5");
    case 200: return QStringLiteral("увеличенное ×2");
    default: return QStringLiteral("обычное");
    }
}

QString AnswerFactsName() { return QStringLiteral("Answers.json"); }

std::optional<AnswerFacts> ReadAnswerFacts(const QString &recordFolder)
{
    QByteArray bytes;
    try {
        // A regular file of the folder itself, never a link or a pipe, within the cap.
        // Through the record folder itself, which must be no link either.
        bytes = files::FolderHandle(recordFolder).ReadWholeFile(AnswerFactsName(), kMaxFactsBytes);
    } catch (const files::DurableFileError &) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    AnswerFacts facts;
    facts.variant = object.value(QLatin1String("variant")).toString();
    facts.readingText = object.value(QLatin1String("reading_text")).toString();
    // Only the known times; a folder written before there was a choice ran at the standard time.
    const int percent = object.value(QLatin1String("time_percent")).toInt(100);
    facts.timePercent = percent == 150 || percent == 200 ? percent : 100;
    for (const QJsonValue &window : object.value(QLatin1String("task2_windows_ms")).toArray()) {
        const QJsonArray pair = window.toArray();
        // Milliseconds within a day; anything else (also what cannot be an integer) is damage.
        const double first = pair.at(0).toDouble(-1), second = pair.at(1).toDouble(-1);
        const bool inRange = first >= 0 && first <= 86400e3 && second >= first && second <= 86400e3;
        const qint64 begin = inRange ? qint64(first) : 0, end = inRange ? qint64(second) : 0;
        if (pair.size() != 2 || !inRange || facts.task2WindowsMs.size() >= kMaxWindows) {
            facts.task2WindowsMs.clear(); // damaged windows are dropped, the rest stays usable
            return facts;
        }
        facts.task2WindowsMs.emplace_back(begin, end);
    }
    return facts;
}

bool WriteAnswerFacts(const QString &recordFolder, const AnswerFacts &facts)
{
    QJsonObject object;
    object.insert(QLatin1String("variant"), facts.variant);
    object.insert(QLatin1String("reading_text"), facts.readingText);
    object.insert(QLatin1String("time_percent"), facts.timePercent);
    QJsonArray windows;
    for (const auto &[begin, end] : facts.task2WindowsMs)
        windows.append(QJsonArray{double(begin), double(end)});
    object.insert(QLatin1String("task2_windows_ms"), windows);
    return ReplaceFileContents(QDir(recordFolder).filePath(AnswerFactsName()),
                               QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace feedback
