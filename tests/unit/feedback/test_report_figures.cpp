// The teacher's page shows the figures of the answers, every text from the recordings' folder
// escaped, and says so when there are none.
#include "AnswerReport.h"
#include "TestSupportCore.h"

#include <gtest/gtest.h>

TEST(ReportFigures, FiguresOfTheThreeAnswersEscaped)
{
    AnswerReport report;
    feedback::RecordFigures f;
    f.reading.analysed = true;
    f.reading.wordsInText = 4;
    f.reading.wordsRead = 3;
    f.reading.share = 0.75;
    f.reading.wordsPerMinute = 121.6;
    f.reading.withinTime = true;
    // The skipped word is set here and again in words because the page shows it twice: quoted on
    // its own, and struck out inside the text.
    f.reading.skipped = QStringList{QStringLiteral("<script>alert(1)</script>")};
    f.reading.words = {{QStringLiteral("How"), feedback::TextWord::Read},
                       {QStringLiteral("<script>alert(1)</script>"), feedback::TextWord::Skipped},
                       {QStringLiteral("Zorb&"), feedback::TextWord::NotScored}};
    f.dialogue.analysed = true;
    // The second value, 0.3, is expected as a row numbered 2 with the class empty and the figure
    // 0. The count in emptyAnswers is set by hand below, not derived from this list.
    f.dialogue.secondsSpoken = {10, 0.3, 12, 14, 9, 20};
    f.dialogue.emptyAnswers = 1;
    f.monologue.analysed = true;
    f.monologue.secondsSpoken = 101;
    // 3.25 is exact in binary, so the expected 3.3 pins that a half rounds up; rounding halves to
    // even would give 3.2.
    f.monologue.longestPauseS = 3.25;
    f.monologue.approxWords = 190;
    f.monologue.approxWordsPerMinute = 112.9;
    f.monologue.note = QStringLiteral("<b>note</b>");
    report.figures = f;
    const QString html = AnswerReportHtml(report);
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>note")));
    for (const char *expected : {"3 из 4 (75%)", "122 слов в минуту", "<th>Текст дочитан за 2 минуты</th><td>да</td>",
                                 "«&lt;script&gt;alert(1)&lt;/script&gt;»", "<del>&lt;script&gt;alert(1)&lt;/script&gt;</del>",
                                 "<span class=\"unscored\">Zorb&amp;</span>",
                                 "<tr class=\"empty\"><td>2</td><td class=\"num\">0</td></tr>", "Без ответа: 1.",
                                 "101 с из 120", "3.3 с", "около 190, около 113 в минуту", "&lt;b&gt;note&lt;/b&gt;",
                                 "произношение и интонация не оцениваются"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(expected))) << expected;
}

TEST(ReportFigures, NotesInsteadOfFigures)
{
    // Here figures stays unset, a different case from the one below, where it is set but its parts
    // hold only notes.
    AnswerReport report;
    EXPECT_TRUE(AnswerReportHtml(report).contains(QStringLiteral("Разбор записей ещё не был готов")));
    feedback::RecordFigures f;
    // No part sets analysed, so each note is expected in a paragraph of its own.
    f.reading.note = QStringLiteral("Нет модели <английской> речи");
    f.dialogue.note = QStringLiteral("Время шести ответов не сохранено");
    f.monologue.note = QStringLiteral("Ответа 3 нет");
    report.figures = f;
    const QString html = AnswerReportHtml(report);
    EXPECT_TRUE(html.contains(QStringLiteral("<p class=\"note\">Нет модели &lt;английской&gt; речи</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p class=\"note\">Время шести ответов не сохранено</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p class=\"note\">Ответа 3 нет</p>")));
}
