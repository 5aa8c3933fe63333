/*
 * Shows modal boxes, or passes the same request to a replacement function while one is set.
 * ShowErrorBox fills in the active window and the stored title, then takes that same path. The
 * handler and the title live in function-local statics, so setting either one affects later boxes
 * in the whole process.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
MessageBoxHandler &handlerSlot()
{
    // Built on first use, so the slot is ready even when another file's static initializer sets a
    // handler.
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

static QString &titleSlot()
{
    static QString title;
    return title;
}

void SetApplicationTitle(const QString &title) { titleSlot() = title; }

QString ApplicationTitle() { return titleSlot(); }

void SetMessageBoxHandler(MessageBoxHandler handler) { handlerSlot() = std::move(handler); }

MsgResult ShowMessageBox(QWidget *parent, const QString &title, const QString &text, MsgIcon icon,
                         MsgButtons buttons)
{
    // The handler's answer is returned unchanged and no widget is created; `parent` is not passed
    // on.
    if (handlerSlot())
        return handlerSlot()(MessageBoxRequest{title, text, icon, buttons});

    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::Error: qtIcon = QMessageBox::Critical; break;
    case MsgIcon::Question: qtIcon = QMessageBox::Question; break;
    case MsgIcon::Information: qtIcon = QMessageBox::Information; break;
    case MsgIcon::Warning: qtIcon = QMessageBox::Warning; break;
    case MsgIcon::None: break;
    }
    QMessageBox box(qtIcon, title, text, QMessageBox::NoButton, parent);
    // Texts carry names from outside (folders, classes, students): shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (buttons == MsgButtons::YesNo) {
        QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        // Leaving the box without pressing Yes, for instance with Escape, counts as No.
        return box.clickedButton() == static_cast<QAbstractButton *>(yes) ? MsgResult::Yes : MsgResult::No;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return MsgResult::Ok;
}

void ShowErrorBox(const QString &message)
{
    ShowMessageBox(QApplication::activeWindow(), ApplicationTitle(), message,
                   MsgIcon::Error);
}
