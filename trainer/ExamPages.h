#pragma once
// The pages of the examination run on the main window (the count-down, the preparation and
// answer pages of the three tasks) and the header band: the view of ExamRun.
#include "ExamRun.h"
#include "ui_Main.h"
#include "ui_Page10Task1Prep.h"
#include "ui_Page11Task1Rec.h"
#include "ui_Page12Task2Prep.h"
#include "ui_Page13Task2Rec.h"
#include "ui_Page14Task3Prep.h"
#include "ui_Page16Task3Rec.h"
#include "ui_Page3CountDown.h"

class ExamPages : public ExamView {
public:
    ExamPages() = default;
    ExamPages(const ExamPages &) = delete;
    ExamPages &operator=(const ExamPages &) = delete;

    // Sets each page's form up on its tab of the window's form; `window` parents the boxes.
    void SetUp(Ui::TForm1 &windowForm, QWidget *window);

    Ui::Page3CountDown page3;    // TabSheet4: five-second count-down (Label13)
    Ui::Page10Task1Prep page10;  // TabSheet12: task 1 preparation (Label36, Gauge2)
    Ui::Page11Task1Rec page11;   // TabSheet13: task 1 answer (Label38, Gauge4, Button13, meter Gauge3)
    Ui::Page12Task2Prep page12;  // TabSheet16: task 2 preparation and introduction (Label53, Gauge8)
    Ui::Page13Task2Rec page13;   // T3RecFullPic: task 2 dialogue (Label117, Gauge16, meter Gauge15)
    Ui::Page14Task3Prep page14;  // TabSheet18: task 3 preparation (Label79, Gauge11)
    Ui::Page16Task3Rec page16;   // TabSheet19: task 3 answer (Label89, Gauge13, Button19, meter Gauge12)

    void ShowPage(int page) override;
    void ShowHeader(const QString &title, const QString &prep, const QString &answer) override;
    void ShowTitle(const QString &title) override;
    void ShowHeaderTimes() override;
    void ShowClock(int page, const QString &text) override;
    void ShowClockVisible(int page, bool visible) override;
    void ShowGauge(int page, int value, int maximum) override;
    void ShowTimeMark(const QString &mark) override;
    void AnnounceClock(int page) override;
    bool ConfirmEndAnswer(const QString &question) override;
    void ReportSoundFailure(const QString &text) override;

private:
    QLabel *Clock(int page) const;
    QProgressBar *Gauge(int page) const;

    Ui::TForm1 *m_ui = nullptr;
    QWidget *m_window = nullptr;
    QLabel *m_timeMark = nullptr; // the run's extended time in the header band
};
