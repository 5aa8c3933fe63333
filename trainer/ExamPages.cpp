#include "ExamPages.h"

#include "MessageBox.h"
#include "Pages.h"

#include <QAccessible>
#include <QTimer>

void ExamPages::SetUp(Ui::TForm1 &windowForm, QWidget *window)
{
    m_ui = &windowForm;
    m_window = window;
    page3.setupUi(windowForm.TabSheet4);
    page10.setupUi(windowForm.TabSheet12);
    page11.setupUi(windowForm.TabSheet13);
    page12.setupUi(windowForm.TabSheet16);
    page13.setupUi(windowForm.T3RecFullPic);
    page14.setupUi(windowForm.TabSheet18);
    page16.setupUi(windowForm.TabSheet19);

    // The run's extended time, left of the header's clock picture; shown only during such a run.
    m_timeMark = new QLabel(windowForm.Panel1);
    m_timeMark->setObjectName(QStringLiteral("LabelExamTime"));
    m_timeMark->setGeometry(440, 6, 156, 38);
    m_timeMark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeMark->setFont(windowForm.Label119->font());
    m_timeMark->setPalette(windowForm.Label119->palette());
    m_timeMark->setVisible(false);

    // Screen readers hear what each bar counts; the clocks are named as they count (ShowClock).
    for (int index : {page::Task1Prep, page::Task2Prep, page::Task3Prep})
        Gauge(index)->setAccessibleName(QStringLiteral("Preparation time"));
    for (int index : {page::Task1Rec, page::Task2Rec, page::Task3Rec})
        Gauge(index)->setAccessibleName(QStringLiteral("Answer time"));
}

// As the window's own page changes: named after the header band's title, focus on the page.
void ExamPages::ShowPage(int page) { m_ui->PageControl1->ShowPage(page, m_ui->Label118->text()); }

void ExamPages::ShowHeader(const QString &title, const QString &prep, const QString &answer)
{
    m_ui->Label118->setText(title);
    m_ui->Label119->setText(prep);
    m_ui->Label120->setText(answer);
}

void ExamPages::ShowTitle(const QString &title) { m_ui->Label118->setText(title); }

void ExamPages::ShowHeaderTimes()
{
    m_ui->Image33->setVisible(true);
    m_ui->Label119->setVisible(true);
    m_ui->Label120->setVisible(true);
}

void ExamPages::ShowClock(int page, const QString &text)
{
    if (QLabel *label = Clock(page)) {
        label->setText(text);
        label->setAccessibleName(ClockAccessibleName(page, text));
    }
}

void ExamPages::ShowTimeMark(const QString &mark)
{
    if (!m_timeMark)
        return; // the run's pages are not set up yet
    m_timeMark->setText(mark);
    m_timeMark->setAccessibleName(mark.isEmpty() ? QString() : QStringLiteral("Увеличенное время: ") + mark);
    m_timeMark->setVisible(!mark.isEmpty());
}

void ExamPages::AnnounceClock(int page)
{
    // The name already follows the clock; the event makes assistive technology read it now.
    if (QLabel *label = Clock(page)) {
        QAccessibleEvent event(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ExamPages::ShowClockVisible(int page, bool visible)
{
    if (QLabel *label = Clock(page))
        label->setVisible(visible);
}

void ExamPages::ShowGauge(int page, int value, int maximum)
{
    if (QProgressBar *bar = Gauge(page)) {
        bar->setRange(0, maximum);
        bar->setValue(value);
    }
}

bool ExamPages::ConfirmEndAnswer(const QString &question)
{
    return ShowMessageBox(m_window, QStringLiteral("End Answer"), question, MsgIcon::Question, MsgButtons::YesNo)
        == MsgResult::Yes;
}

void ExamPages::ReportSoundFailure(const QString &text)
{
    // Shown once the current tick is over, so that the run's timers go on behind the box.
    QTimer::singleShot(0, m_window, [window = m_window, text] {
        ShowMessageBox(window, ApplicationTitle(), text, MsgIcon::Warning);
    });
}

QLabel *ExamPages::Clock(int page) const
{
    switch (page) {
    case page::CountDown: return page3.Label13;
    case page::Task1Prep: return page10.Label36;
    case page::Task1Rec: return page11.Label38;
    case page::Task2Prep: return page12.Label53;
    case page::Task2Rec: return page13.Label117;
    case page::Task3Prep: return page14.Label79;
    case page::Task3Rec: return page16.Label89;
    default: return nullptr;
    }
}

QProgressBar *ExamPages::Gauge(int page) const
{
    switch (page) {
    case page::Task1Prep: return page10.Gauge2;
    case page::Task1Rec: return page11.Gauge4;
    case page::Task2Prep: return page12.Gauge8;
    case page::Task2Rec: return page13.Gauge16;
    case page::Task3Prep: return page14.Gauge11;
    case page::Task3Rec: return page16.Gauge13;
    default: return nullptr;
    }
}
