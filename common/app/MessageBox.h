#pragma once
// Modal message boxes of both programs. Every box goes through ShowMessageBox so that
// tests can answer boxes without a user (SetMessageBoxHandler).
#include <QString>
#include <functional>

class QWidget;

enum class MsgIcon { None, Error, Question, Information, Warning };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

struct MessageBoxRequest {
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

// Shows a modal box (or hands it to the installed handler) and returns the answer.
MsgResult ShowMessageBox(QWidget *parent, const QString &title, const QString &text,
                         MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);

// Replaces the real box; pass an empty function to restore it. Used by tests.
using MessageBoxHandler = std::function<MsgResult(const MessageBoxRequest &)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// The application title: the caption of the program's own message boxes. (Qt's display name
// is not used for it, because window systems append that to every window title.)
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// The application's standard error box for an exception that escaped a handler.
void ShowErrorBox(const QString &message);
