#include "DownVarPack.h"

#include <QFont>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

TForm9 *Form9 = nullptr;

TForm9::TForm9(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form9"));
    // Fixed dialog frame without system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint);
    setModal(false);
    // The label's row, and under it the bar of the download.
    setFixedSize(420, 72);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(12);
    Label1->setFont(font);
    // Fixed size as laid out; a longer text is centred on it rather than cut at one side.
    Label1->setGeometry(128 - 60, 16, 177 + 120, 26);
    Label1->setAlignment(Qt::AlignCenter);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 46, 380, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TForm9::ShowCentredOver(QWidget *owner)
{
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

void TForm9::SetProgress(qint64 received, qint64 total)
{
    if (total <= 0) {
        ProgressBar1->setRange(0, 0); // busy indicator
        return;
    }
    // Per mille keeps the values inside int for any size.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
}

void TForm9::closeEvent(QCloseEvent *event)
{
    // The window manager's close stays with the download it cancels; the program's own close
    // (the download's end) closes the window.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TForm9::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
