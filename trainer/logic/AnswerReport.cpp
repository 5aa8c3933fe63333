#include "AnswerReport.h"

#include "Records.h"
#include "SpeechActivity.h"

#include <QUrl>

namespace {

QString Escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString LengthText(qint64 ms)
{
    return ms < 0 ? QStringLiteral("—") : FormatAnswerLength(ms);
}

QString TalkText(qint64 ms)
{
    return ms < 0 ? QStringLiteral("—") : FormatTalkTime(ms).section(QLatin1Char(' '), 1);
}

const char *const kTaskNames[3] = {"Задание 1. Чтение текста вслух", "Задание 2. Телефонный опрос",
                                   "Задание 3. Монологическое высказывание"};

} // namespace

QString AnswerReportPageName()
{
    return QStringLiteral("Ответы.html");
}

QString AnswerReportFolderName(const AnswerReport &report)
{
    const QString name = QStringLiteral("Ответы %1 %2 %3 %4")
                             .arg(report.surname, report.firstName, report.className,
                                  RecordDateFolderName(report.date))
                             .simplified();
    return SafeFolderName(name);
}

QString AnswerReportHtml(const AnswerReport &report)
{
    const QString student = Escaped((report.surname + QLatin1Char(' ') + report.firstName).simplified());
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>Ответы: %1</title>\n").arg(student);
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
                           "паузы длиннее трети секунды не считаются.</p>\n</body>\n</html>\n");
    return html;
}
