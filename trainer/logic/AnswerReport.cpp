/*
 * Builds the text of the HTML page with a student's answers, and the names of the page and its
 * folder; it returns strings and writes no files. AnswerReportHtml puts together the student's
 * details, a table with a player for each of the three answers, and the section from FiguresHtml.
 * Unknown lengths, missing recordings and figures that are not ready each get a visible
 * substitute, so the page is complete in form whatever the report lacks. Text from the report goes
 * through Escaped before it enters the markup.
 */
#include "AnswerReport.h"

#include "Records.h"
#include "SpeechActivity.h"

#include <QUrl>

namespace {

// Double quotes are replaced too, so the result also fits inside a double-quoted attribute such as
// src. Apply it once only: a second pass would show the entities as text.
QString Escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A negative length means unknown and becomes a dash; 0 is a real length and is formatted.
QString LengthText(qint64 ms)
{
    return ms < 0 ? QStringLiteral("—") : FormatAnswerLength(ms);
}

QString TalkText(qint64 ms)
{
    // Drops the first word of FormatTalkTime's result and keeps everything after the first space.
    return ms < 0 ? QStringLiteral("—") : FormatTalkTime(ms).section(QLatin1Char(' '), 1);
}

// Indexed by answer number from 0 and shared by the answers table and the figures' headings, so
// the order must match AnswerReport::answers. The strings are narrow, so users convert them with
// fromUtf8.
const char *const kTaskNames[3] = {"Задание 1. Чтение текста вслух", "Задание 2. Телефонный опрос",
                                   "Задание 3. Монологическое высказывание"};

QString Number(double value, int decimals = 0) { return QString::number(value, 'f', decimals); }

// Inserts both strings as they are, so the caller escapes any text that is not its own. Note, by
// contrast, escapes its argument.
QString Row(const QString &name, const QString &value)
{
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(name, value);
}

QString Note(const QString &note) { return QStringLiteral("<p class=\"note\">%1</p>\n").arg(Escaped(note)); }

// The figures of the three answers: what was measured in the recordings, nothing more.
QString FiguresHtml(const std::optional<feedback::RecordFigures> &figures)
{
    QString html = QStringLiteral("<h2>Разбор записей</h2>\n");
    // Having no figures at all differs from a task that was not analysed: here one note replaces
    // the whole section, below each task falls back to its own note.
    if (!figures)
        return html + Note(QStringLiteral("Разбор записей ещё не был готов, когда копия сохранялась."));
    const feedback::ReadingFigures &r = figures->reading;
    html += QStringLiteral("<h3>%1</h3>\n").arg(QString::fromUtf8(kTaskNames[0]));
    if (!r.analysed) {
        html += Note(r.note);
    } else {
        html += QStringLiteral("<table class=\"reading\">\n");
        // share is a fraction, so 0.87 is shown as 87%.
        html += Row(QStringLiteral("Прочитано слов"), QStringLiteral("%1 из %2 (%3%)")
                                                          .arg(r.wordsRead)
                                                          .arg(r.wordsInText)
                                                          .arg(Number(r.share * 100)));
        html += Row(QStringLiteral("Темп"), QStringLiteral("%1 слов в минуту").arg(Number(r.wordsPerMinute)));
        // The two minutes for reading scale with timePercent: 100 gives 2, 150 gives 3.
        html += Row(QStringLiteral("Текст дочитан за %1 минуты").arg(2 * figures->timePercent / 100), r.withinTime ? QStringLiteral("да") : QStringLiteral("нет"));
        QStringList skipped;
        for (const QString &stretch : r.skipped)
            skipped << QStringLiteral("«%1»").arg(Escaped(stretch));
        html += Row(QStringLiteral("Не слышно в записи"), skipped.isEmpty() ? QStringLiteral("—") : skipped.join(QStringLiteral("; ")));
        html += QStringLiteral("</table>\n<p class=\"text\">");
        for (const feedback::TextWord &word : r.words) {
            const QString text = Escaped(word.text);
            // Each word carries its own trailing space, so the words stay apart and the browser
            // can wrap the lines.
            html += word.mark == feedback::TextWord::Skipped     ? QStringLiteral("<del>%1</del> ").arg(text)
                    : word.mark == feedback::TextWord::NotScored ? QStringLiteral("<span class=\"unscored\">%1</span> ").arg(text)
                                                                 : text + u' ';
        }
        html += QStringLiteral("</p>\n");
    }
    const feedback::DialogueFigures &d = figures->dialogue;
    html += QStringLiteral("<h3>%1</h3>\n").arg(QString::fromUtf8(kTaskNames[1]));
    if (!d.analysed) {
        html += Note(d.note);
    } else {
        html += QStringLiteral("<table class=\"dialogue\"><tr><th>Вопрос</th><th>Речь, с</th></tr>\n");
        for (int w = 0; w < 6; ++w)
            html += QStringLiteral("<tr%1><td>%2</td><td class=\"num\">%3</td></tr>\n")
                        .arg(d.secondsSpoken[std::size_t(w)] < 1.0 ? QStringLiteral(" class=\"empty\"") : QString())
                        .arg(w + 1)
                        .arg(Number(d.secondsSpoken[std::size_t(w)]));
        // The count comes ready from the figures; it is not derived from the rows marked above.
        html += QStringLiteral("</table>\n<p>Без ответа: %1.</p>\n").arg(d.emptyAnswers);
    }
    const feedback::MonologueFigures &m = figures->monologue;
    html += QStringLiteral("<h3>%1</h3>\n").arg(QString::fromUtf8(kTaskNames[2]));
    if (!m.analysed) {
        html += Note(m.note);
    } else {
        html += QStringLiteral("<table class=\"monologue\">\n");
        // The full time is 120 seconds scaled like the reading time: timePercent 150 gives 180.
        html += Row(QStringLiteral("Речь"), QStringLiteral("%1 с из %2").arg(Number(m.secondsSpoken)).arg(120 * figures->timePercent / 100));
        html += Row(QStringLiteral("Самая длинная пауза"), QStringLiteral("%1 с").arg(Number(m.longestPauseS, 1)));
        // Without a word estimate the row is left out, so no zero is shown as if it had been
        // measured.
        if (m.approxWords > 0)
            html += Row(QStringLiteral("Слов (приблизительно)"), QStringLiteral("около %1, около %2 в минуту")
                                                                    .arg(m.approxWords)
                                                                    .arg(Number(m.approxWordsPerMinute)));
        html += QStringLiteral("</table>\n");
        // An analysed monologue can still carry a note, shown below its table; for the other two
        // tasks the note only stands in for a missing table.
        if (!m.note.isEmpty())
            html += Note(m.note);
    }
    return html + QStringLiteral("<p>Цифры измерены по записям: произношение и интонация не оцениваются.</p>\n");
}

} // namespace

QString AnswerReportPageName()
{
    return QStringLiteral("Ответы.html");
}

QString AnswerReportFolderName(const AnswerReport &report)
{
    // The four texts are inserted in one call, so a percent sign typed in a name is not taken for
    // a place marker. simplified() then closes the gap an empty field leaves.
    const QString name = QStringLiteral("Ответы %1 %2 %3 %4")
                             .arg(report.surname, report.firstName, report.className,
                                  RecordDateFolderName(report.date))
                             .simplified();
    // Applied last, to the whole name, so characters from every typed field pass through it.
    return SafeFolderName(name);
}

QString AnswerReportHtml(const AnswerReport &report)
{
    // Joined and simplified before escaping, so a missing surname or first name leaves no stray
    // space.
    const QString student = Escaped((report.surname + QLatin1Char(' ') + report.firstName).simplified());
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>Ответы: %1</title>\n").arg(student);
    // The styles are inside the page, so the copied folder needs no separate style sheet.
    html += QStringLiteral(
        "<style>body{font-family:sans-serif;margin:2em;color:#222}table{border-collapse:collapse}"
        "td,th{padding:.4em .8em;border-bottom:1px solid #ddd;text-align:left}"
        "th{background:#f0f4f8}.num{text-align:right;font-variant-numeric:tabular-nums}</style>\n");
    html += QStringLiteral("</head>\n<body>\n<h1>Ответы на устной части ОГЭ по английскому языку</h1>\n");
    html += QStringLiteral("<table class=\"facts\">\n");
    html += QStringLiteral("<tr><th>Ученик</th><td id=\"student\">%1</td></tr>\n").arg(student);
    html += QStringLiteral("<tr><th>Класс</th><td id=\"class\">%1</td></tr>\n").arg(Escaped(report.className));
    html += QStringLiteral("<tr><th>Дата</th><td id=\"date\">%1</td></tr>\n")
                .arg(report.date.toString(QStringLiteral("dd.MM.yyyy")));
    html += QStringLiteral("<tr><th>Вариант</th><td id=\"variant\">%1</td></tr>\n").arg(Escaped(report.variant));
    html += QStringLiteral("</table>\n<h2>Записи</h2>\n<table class=\"answers\">\n");
    html += QStringLiteral("<tr><th>Задание</th><th>Длительность</th><th>Речь</th><th>Запись</th></tr>\n");
    for (int k = 0; k < 3; ++k) {
        const ReportedAnswer &answer = report.answers[std::size_t(k)];
        // The file name is a relative address, so the recording must lie beside the page.
        // Percent-encoding keeps characters such as # or ? from ending the path early.
        const QString player = answer.fileName.isEmpty()
            ? QStringLiteral("нет записи")
            : QStringLiteral("<audio controls preload=\"metadata\" src=\"%1\"></audio>")
                  .arg(Escaped(QString::fromUtf8(QUrl::toPercentEncoding(answer.fileName))));
        html += QStringLiteral("<tr id=\"answer%1\"><td>%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td>"
                               "<td>%5</td></tr>\n")
                    .arg(k + 1)
                    .arg(QString::fromUtf8(kTaskNames[k]), LengthText(answer.lengthMs), TalkText(answer.speechMs),
                         player);
    }
    html += QStringLiteral("</table>\n<p>«Речь» — сколько времени в записи звучит голос; "
                           "паузы длиннее трети секунды не считаются.</p>\n");
    html += FiguresHtml(report.figures);
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}
