#include "PageStack.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTextEdit>

namespace {

// The pane's frame and the strip above it, as a tab widget with 40-pixel tabs laid them out.
constexpr int kFrame = 2;
constexpr int kStrip = 40;

// Text that can only be read: a place to rest on, not a control to operate.
bool IsReadOnlyText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->isReadOnly();
    return !qobject_cast<const QAbstractButton *>(widget) && widget->inherits("QLabel");
}

} // namespace

PageStack::PageStack(QWidget *parent) : QStackedWidget(parent)
{
    setContentsMargins(kFrame, kStrip, kFrame, kFrame);
}

void PageStack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame pane;
    pane.initFrom(this);
    pane.shape = QTabBar::RoundedNorth;
    pane.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    pane.rect = contentsRect().adjusted(-kFrame, -kFrame, kFrame, kFrame);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &pane, &painter, this);
}

QWidget *PageStack::FocusTarget(QWidget *page)
{
    QWidget *readable = nullptr;
    // The window's focus chain (Tab's order) holds the page's widgets among the others'.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(page)
            || !w->isEnabledTo(page))
            continue;
        if (!IsReadOnlyText(w))
            return w;
        if (!readable)
            readable = w;
    }
    return readable;
}

void PageStack::ShowPage(int index, const QString &title)
{
    setCurrentIndex(index);
    QWidget *page = widget(index);
    if (!page)
        return;
    page->setAccessibleName(title);
    if (QWidget *target = FocusTarget(page))
        target->setFocus(Qt::OtherFocusReason);
}
