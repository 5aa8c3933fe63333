#pragma once
// The teacher's copy of a student's answers: a folder with the three answers compressed and a
// small HTML page that names the student and plays them.
#include "RecordFigures.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

struct ReportedAnswer {
    QString fileName;     // the compressed answer beside the page; empty when it is missing
    qint64 lengthMs = -1; // -1: unknown
    qint64 speechMs = -1; // -1: unknown
};

struct AnswerReport {
    QString surname, firstName, className, variant;
    QDate date;
    std::array<ReportedAnswer, 3> answers;
    // The figures of the answers, when their analysis has ended.
    std::optional<feedback::RecordFigures> figures;
};

// The page, UTF-8 HTML with every typed text escaped.
QString AnswerReportHtml(const AnswerReport &report);

// Name of the folder that holds the copy: "Ответы <surname> <first name> <class> <dd_mm_yyyy>",
// made safe as a folder name.
QString AnswerReportFolderName(const AnswerReport &report);

// File name of the page inside that folder.
QString AnswerReportPageName();
