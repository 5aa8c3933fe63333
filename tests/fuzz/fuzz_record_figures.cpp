// The files kept beside a student's answers ("Figures.json", "Answers.json"), which may come
// from another computer: what is read back is in range, and the figures' JSON is stable.
#include "AnswerFacts.h"
#include "FuzzSupport.h"
#include "RecordFigures.h"

#include <QDir>

#include <cmath>

namespace {

void CheckSeconds(double s, const char *what)
{
    FUZZ_CHECK(std::isfinite(s) && s >= 0, QString::fromUtf8(what));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = fuzz::FreshFolder();
    const QByteArray bytes = fuzz::Bytes(data, size);
    fuzz::WriteFile(QDir(folder).filePath(QStringLiteral("Figures.json")), bytes);
    fuzz::WriteFile(QDir(folder).filePath(QStringLiteral("Answers.json")), bytes);

    if (const auto facts = feedback::ReadAnswerFacts(folder)) {
        FUZZ_CHECK(facts->task2WindowsMs.size() <= 6, QString::number(facts->task2WindowsMs.size()));
        for (const auto &[begin, end] : facts->task2WindowsMs)
            FUZZ_CHECK(begin >= 0 && end >= begin, QStringLiteral("%1..%2").arg(begin).arg(end));
    }

    // Answers.json is written with the same time as Figures.json or later: move it away so that
    // the kept figures count as fresh.
    QFile::remove(QDir(folder).filePath(QStringLiteral("Answers.json")));
    const auto figures = feedback::ReadKeptFigures(folder);
    if (!figures)
        return 0;
    const feedback::ReadingFigures &r = figures->reading;
    FUZZ_CHECK(r.share >= 0 && r.share <= 1, QString::number(r.share));
    FUZZ_CHECK(r.wordsRead >= 0 && r.wordsRead <= r.wordsInText, QString::number(r.wordsRead));
    CheckSeconds(r.wordsPerMinute, "words per minute");
    CheckSeconds(r.secondsSpoken, "reading seconds");
    for (const auto &answer : figures->answers) {
        CheckSeconds(answer.lengthS, "length");
        CheckSeconds(answer.talkS, "talk");
    }
    for (double s : figures->dialogue.secondsSpoken)
        CheckSeconds(s, "dialogue seconds");
    FUZZ_CHECK(figures->dialogue.emptyAnswers >= 0 && figures->dialogue.emptyAnswers <= 6, QString());
    CheckSeconds(figures->monologue.secondsSpoken, "monologue seconds");
    CheckSeconds(figures->monologue.longestPauseS, "pause");
    FUZZ_CHECK(figures->monologue.approxWords >= 0, QString());
    // What was read back is written and read again unchanged.
    const QJsonObject once = feedback::ToJson(*figures);
    const auto again = feedback::FromJson(once);
    FUZZ_CHECK(again.has_value(), QString());
    FUZZ_CHECK(feedback::ToJson(*again) == once, QString());
    return 0;
}
