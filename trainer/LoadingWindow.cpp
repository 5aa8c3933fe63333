#include "LoadingWindow.h"

#include "Application.h"
#include "Catalogue.h"
#include "MessageBox.h"
#include "Paths.h"
#include "RequestWait.h"
#include "TrustedSettings.h"
#include "ui_LoadingWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPalette>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

TForm5 *Form5 = nullptr;

namespace {
const QString BuiltInArchive = QStringLiteral("Variants\\OGE\\Pack0\\0.ovfp");
const QString CatalogueName = QStringLiteral("Variants.ini");
} // namespace

void SetListInComboBox(QComboBox *box, QWidget *viewButton, const QString &catalogueFile)
{
    if (!box)
        return;
    box->addItems(CatalogueVariantKeys(catalogueFile));
    const bool any = box->count() > 0;
    if (any)
        box->setCurrentIndex(0);
    box->setEnabled(any);
    if (viewButton)
        viewButton->setEnabled(any);
}

void SetVariantList(QStringList &lstPack, const QString &catalogueFile)
{
    lstPack << CataloguePackSections(catalogueFile);
}

TForm5::TForm5(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm5>())
{
    ui->setupUi(this);
    // A dialog whose only control is its close button: it stops the download.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    ui->Label1->setFont(font);
    ui->ProgressBar1->setVisible(false); // shown while an archive is fetched
    // The window follows its disabled owner into the disabled state; it still reads as active.
    QPalette look = palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole)
            continue;
        look.setColor(QPalette::Disabled, QPalette::ColorRole(role),
                      look.color(QPalette::Active, QPalette::ColorRole(role)));
    }
    setPalette(look);
    Targets.dataDir = DataFolder();

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm5::Timer1Timer);
}

TForm5::~TForm5() = default;

void TForm5::ShowAndStart()
{
    if (Targets.mainWindow)
        Targets.mainWindow->setEnabled(false);
    show();
    Timer1->start();
}

void TForm5::Timer1Timer()
{
    Timer1->stop();
    // A request of another handler (the update check at start) is still running: the tick
    // comes again once it has ended, so that two operations never overlap.
    if (Network.requestRunning && Network.requestRunning()) {
        Timer1->start();
        return;
    }
    net::UserCancel cancel([this](QObject *receiver, QEvent *event) { return IsCloseRequest(receiver, event); });
    m_cancel = &cancel;
    if (m_closeAsked)
        cancel.Cancel(); // the student closed the window before the tick: nothing is fetched
    struct Forget {
        net::UserCancel *&cancel;
        ~Forget() { cancel = nullptr; }
    } forget{m_cancel};
    // A shared data folder that this account cannot write (the package's, whose packs the
    // administrator installs): the stored packs are used as they are, nothing is fetched.
    const bool packsReadOnly = MachineWideDataFolder()
        && ::access(QFile::encodeName(Targets.dataDir).constData(), W_OK) != 0;
    if (!packsReadOnly && Network.netChecking && Network.netChecking() && !cancel.Cancelled()) {
        if (Network.setRequestHeaders)
            Network.setRequestHeaders();
        DownloadVariants();
        if (ApplicationTerminating())
            return;
        FinishLoading();
        return;
    }
    const QString dataDir = WithTrailingSeparator(Targets.dataDir);
    if (!QFileInfo::exists(dataDir + StoredToNativePath(BuiltInArchive))) {
        ShowMessageBox(this, QStringLiteral("Отсутсвует соединение с сервером"),
                       QStringLiteral("Отсутсвует соединение с сетью интернет. Файл вариантов заданий "
                                      "не был загружен ранее, программа будет закрыта"),
                       MsgIcon::Error);
        RequestApplicationTerminate();
        return;
    }
    FinishLoading();
}

void TForm5::FinishLoading()
{
    m_finished = true;
    const QString catalogue = WithTrailingSeparator(Targets.dataDir) + CatalogueName;
    if (QFileInfo::exists(catalogue)) {
        SetListInComboBox(Targets.variantBox, Targets.viewButton, catalogue);
        if (Targets.packList)
            SetVariantList(*Targets.packList, catalogue);
    } else {
        // No catalogue: nothing to choose or view.
        if (Targets.variantBox)
            Targets.variantBox->setEnabled(false);
        if (Targets.viewButton)
            Targets.viewButton->setEnabled(false);
    }
    if (Targets.mainWindow)
        Targets.mainWindow->setEnabled(true);
    if (isVisible())
        hide();
    if (Targets.mainWindow)
        Targets.mainWindow->activateWindow();
    if (Targets.focusTarget)
        Targets.focusTarget->setFocus();
}

void TForm5::AskToStop()
{
    if (m_finished)
        return;
    m_closeAsked = true;
    if (m_cancel)
        m_cancel->Cancel();
}

bool TForm5::IsCloseRequest(QObject *receiver, QEvent *event) const
{
    const bool ours = receiver == this || (windowHandle() && receiver == windowHandle())
        || (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == this);
    if (!ours)
        return false;
    if (event->type() == QEvent::Close)
        return true;
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

void TForm5::closeEvent(QCloseEvent *event)
{
    // Only the loading sequence closes this window; the student's close stops its requests.
    if (m_finished) {
        event->accept();
        return;
    }
    if (event->spontaneous())
        AskToStop();
    event->ignore();
}

void TForm5::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape would reject (close) the dialog: it stops the requests instead.
        AskToStop();
        return;
    }
    QDialog::keyPressEvent(event);
}
