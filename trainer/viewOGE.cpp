/*
 * Shows one variant in a window: unpacks its archive into a working folder, fills the text boxes
 * and plays its sounds. Showing the window loads through FormShow and hiding it cleans up through
 * FormClose; m_loaded pairs the two. The variant's key travels in the window title, which FormShow
 * looks up in the catalogue. One player serves all eight sounds, and a running TimerPlay is the
 * mark that one of them plays.
 */
#include "viewOGE.h"

#include "Catalogue.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Paths.h"
#include "RtfReader.h"
#include "VariantContent.h"
#include "ui_viewOGE.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QShowEvent>
#include <QTextCursor>
#include <QTimer>

TForm8 *Form8 = nullptr;

namespace {
const QString BuiltInArchive = QStringLiteral("Variants\\OGE\\Pack0\\0.ovfp");
} // namespace

TForm8::TForm8(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm8>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setModal(false);
    setFixedSize(885, 673);
    DataDir = DataFolder();

    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(21);
    for (QWidget *box : {static_cast<QWidget *>(ui->Memo1), static_cast<QWidget *>(ui->Memo2),
                         static_cast<QWidget *>(ui->Memo3), static_cast<QWidget *>(ui->Memo4)})
        box->setFont(big);
    QFont plan(QStringLiteral("Tahoma"));
    plan.setPixelSize(16);
    ui->Memo5->setFont(plan);

    Sounds = {{{VariantSoundName(1), ui->SpeedButton13, ui->SpeedButton14},
               {VariantSoundName(2), ui->SpeedButton1, ui->SpeedButton2},
               {VariantSoundName(3), ui->SpeedButton3, ui->SpeedButton8},
               {VariantSoundName(4), ui->SpeedButton4, ui->SpeedButton9},
               {VariantSoundName(5), ui->SpeedButton5, ui->SpeedButton10},
               {VariantSoundName(6), ui->SpeedButton6, ui->SpeedButton11},
               {VariantSoundName(7), ui->SpeedButton7, ui->SpeedButton12},
               {VariantSoundName(8), ui->SpeedButton15, ui->SpeedButton16}}};
    for (int i = 0; i < int(Sounds.size()); ++i) {
        connect(Sounds[i].play, &QAbstractButton::clicked, this, [this, i] { PlaySound(i); });
        connect(Sounds[i].stop, &QAbstractButton::clicked, this, [this, i] { StopButtonClick(i); });
        // Raised above its sibling widgets, so none of them covers the stop button while it shows.
        Sounds[i].stop->raise();
        Sounds[i].stop->setVisible(false);
        Sounds[i].play->setEnabled(false);
    }

    MediaPlayer1 = new audio::MediaPlayer(this);
    TimerPlay = new QTimer(this);
    TimerPlay->setInterval(100);
    connect(TimerPlay, &QTimer::timeout, this, &TForm8::TimerPlayTimer);
    // The end of a sound resets its buttons at once; the timer still catches a player that
    // stopped otherwise.
    connect(MediaPlayer1, &audio::MediaPlayer::EndOfMedia, this, [this] {
        // A signal that arrives after the sound was already stopped changes nothing.
        if (TimerPlay->isActive())
            StopMedia();
    });
}

// A hide during the base class's destructor no longer reaches this class's hideEvent, so the
// cleanup has to run here, while the player and the boxes still exist.
TForm8::~TForm8()
{
    // Closing the program with the viewer open leaves no unpacked files behind either.
    if (m_loaded)
        FormClose();
}

QString TForm8::WorkingFolder()
{
    return UserTempFolderPath() + QStringLiteral("ViewOGE") + QDir::separator();
}

void TForm8::ShowVariant(const QString &key)
{
    // An open window gets no new show event from show(), so the old variant is cleared and the new
    // one loaded by direct calls. The title must be set between them, as FormShow reads the key
    // from it.
    if (isVisible()) {
        FormClose();
        setWindowTitle(key);
        FormShow();
        raise();
        activateWindow();
        return;
    }
    setWindowTitle(key);
    show();
}

void TForm8::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; the variant is still loaded then and must not be unpacked again.
    if (!event->spontaneous() && !m_loaded)
        FormShow();
}

void TForm8::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Minimising keeps the loaded variant; only a hide by the program itself, such as closing the
    // window, clears it.
    if (!event->spontaneous() && m_loaded)
        FormClose();
}

void TForm8::FormShow()
{
    // Set before anything can fail, so a load that breaks off halfway is still cleaned up by
    // FormClose.
    m_loaded = true;
    ClearContent();
    const QString dataDir = WithTrailingSeparator(DataDir);
    const QStringList packs = PackList ? *PackList : CataloguePackSections(dataDir + QStringLiteral("Variants.ini"));
    // A key that the catalogue does not know falls back to the built-in archive.
    const QString stored = FindVariantArchive(dataDir + QStringLiteral("Variants.ini"), packs, windowTitle())
                               .value_or(BuiltInArchive);
    const QString archive = dataDir + StoredToNativePath(stored);
    const QString work = WorkingFolder();

    try {
        UserTempFolder();
        EnsurePrivateFolder(work);
        const VariantContent content = LoadVariantContent(archive, work);
        ui->Memo1->setPlainText(content.Task1Wording);
        ui->Memo2->setPlainText(content.ReadingText);
        ui->Memo3->setPlainText(content.Task2Wording);
        ui->Memo4->setPlainText(content.Task3Wording);
        ui->Memo5->setPlainText(content.Task3Questions.join(QLatin1Char('\n')));

        QFile tapescript(work + TapescriptName);
        if (tapescript.exists() && tapescript.open(QIODevice::ReadOnly))
            ReadRtfInto(tapescript.readAll(), ui->RichEdit1->document());
        ui->RichEdit1->moveCursor(QTextCursor::Start);
        // An archive may lack some of the sounds; only those that now exist in the working folder
        // can be played.
        for (const Sound &sound : Sounds)
            sound.play->setEnabled(QFileInfo::exists(work + sound.file));
    } catch (const std::exception &e) {
        // The window still opens, with empty boxes and disabled play buttons.
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
    StopMedia();
    ui->PageControl1->setCurrentIndex(0);
}

void TForm8::ClearContent()
{
    for (const Sound &sound : Sounds) {
        sound.play->setEnabled(false);
        sound.stop->setVisible(false);
    }
    ui->RichEdit1->clear();
    ui->Memo1->clear();
    ui->Memo2->clear();
    ui->Memo3->clear();
    ui->Memo4->clear();
    ui->Memo5->clear();
}

void TForm8::FormClose()
{
    m_loaded = false;
    StopMedia();
    ClearContent();
    const QString work = WorkingFolder();
    DeleteUnpackedFiles(work); // every file the load unpacked, whatever its name
    // The record of unpacked files lasts only for this program run, so the ten standard names are
    // removed as well, in case an earlier run left them.
    for (const QString &name : VariantMemberNames())
        QFile::remove(work + name);
}

void TForm8::StopMedia()
{
    // PlaySound starts the timer only after Play() has returned, so a stopped timer means there is
    // nothing to close here.
    if (TimerPlay->isActive()) {
        TimerPlay->stop();
        try {
            MediaPlayer1->Close(); // stops what plays
        } catch (const std::exception &) {
            // The player is closed all the same.
        }
    }
    for (const Sound &sound : Sounds)
        sound.stop->setVisible(false);
}

void TForm8::PlaySound(int index)
{
    // Ends the previous sound first: the player is shared, and only the new sound's stop button
    // may show.
    StopMedia();
    const Sound &sound = Sounds[size_t(index)];
    sound.stop->setVisible(true);
    try {
        MediaPlayer1->FileName = WorkingFolder() + sound.file;
        MediaPlayer1->Open();
        MediaPlayer1->Play();
        TimerPlay->start();
    } catch (const std::exception &e) {
        // The timer is not running yet, so StopMedia would not close the player; the failed start
        // is undone here.
        sound.stop->setVisible(false);
        MediaPlayer1->Close();
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

void TForm8::StopButtonClick(int index)
{
    StopMedia();
    Sounds[size_t(index)].stop->setVisible(false);
}

void TForm8::TimerPlayTimer()
{
    const qint64 length = MediaPlayer1->Length();
    // A length of 0 is not compared, as position 0 would count as the end at once; the player's
    // mode alone decides then.
    if ((length > 0 && MediaPlayer1->Position() >= length)
        || MediaPlayer1->Mode() != audio::MediaMode::Playing)
        StopMedia();
}
