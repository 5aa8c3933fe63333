/*
 * Builds the modeless About dialog once in its constructor, with widgets placed at fixed pixel
 * positions. What depends on the settings file is left blank there and filled in by FormShow,
 * which showEvent runs whenever the dialog is shown. Control then returns through two paths: a
 * click on the check box writes the update setting at once, and mouse events on the address label
 * pass through eventFilter, which opens the site. Reading, writing and opening all go through
 * SettingsFile, so they work on the same file.
 */
#include "About.h"

#include "SettingsKeys.h"

#include "NetSettings.h"
#include "Paths.h"
#include "Shell.h"
#include "Tolmira.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>

TForm7 *Form7 = nullptr;

namespace {

const char *const kCredits =
    "Тренажёр устной части ОГЭ по английскому языку.\n"
    "\n"
    "Задания и озвучивание вариантов: методический отдел Orvik.\n"
    "Программирование: группа разработки Orvik.\n"
    "Рисунки и звуковые сигналы: студия Orvik.\n"
    "\n"
    "Программа использует библиотеки Qt, libcurl, OpenSSL, libzip, PulseAudio, Opus и FFmpeg; "
    "их авторам - большое спасибо.\n"
    "\n"
    "Все права защищены.";
} // namespace

TForm7::TForm7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("О программе"));
    // CustomizeWindowHint switches off the default title bar hints, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(686, 298);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 327, 310);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/about.png")));
    // Stretches the picture to the label's 327 x 310 instead of drawing it at its own size.
    Image1->setScaledContents(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(333, 8, 4, 282);

    // The right-hand column: it starts at 346, past the bevel, and w = 686 - 346 - 12 = 328 leaves
    // a margin of 12 pixels at the right edge. A change of the dialog's width must be made here
    // and in setFixedSize together.
    const int x = 346;
    const int w = 686 - x - 12;
    Label1 = new QLabel(QStringLiteral("OrvikОГЭ English"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big(QStringLiteral("Tahoma"));
    big.setPointSize(20);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setGeometry(x, 8, w, 36);

    Label2 = new QLabel(QStringLiteral("персональный"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPointSize(13);
    sub.setBold(true);
    Label2->setFont(sub);
    Label2->setStyleSheet(QStringLiteral("color: navy;"));
    Label2->setGeometry(x, 44, w, 24);

    Label3 = new QLabel(QStringLiteral("Версия 1.6"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(x, 74, w, 18);

    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setStyleSheet(QStringLiteral("color: blue;"));
    Label6->setCursor(Qt::PointingHandCursor);
    Label6->setGeometry(x, 96, w, 18);
    // QLabel has no clicked signal, so the dialog watches the label's mouse events itself.
    Label6->installEventFilter(this);

    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7->setGeometry(x, 118, w, 34);

    Memo1 = new QPlainTextEdit(QString::fromUtf8(kCredits), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Сведения о программе"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // Gives the text box the window's own background, so that the credits look like part of the
    // dialog while they can still be scrolled and selected.
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(window); }"));
    Memo1->setGeometry(x, 156, w, 108);

    CheckBox1 = new QCheckBox(QStringLiteral("Проверять обновления программы автоматически"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(x - 4, 270, 686 - x, 20);
    // Only the student's change is stored, not the loading of FormShow.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm7::CheckBox1Click);

    FormCreate();
}

QString TForm7::SettingsFile() const { return JoinPath(DataFolder(), QStringLiteral("setting.ini")); }

// Reads the settings again at each showing, so a value changed in the file since the last time
// appears without rebuilding the dialog. Stored text that does not equal settings::True leaves the
// box clear.
void TForm7::FormShow()
{
    const QString settingsFile = SettingsFile();
    Label6->setText(VendorSiteUrl(settingsFile));
    Label7->setText(QStringLiteral("Техническая поддержка: ") + VendorSupportMail(settingsFile));
    CheckBox1->setChecked(IniReadString(settingsFile, settings::Options, settings::VerUpdate, settings::True) == settings::True);
}

void TForm7::CheckBox1Click()
{
    // When clicked arrives the box already holds its new state, so isChecked gives the value to
    // store.
    IniWriteString(SettingsFile(), settings::Options, settings::VerUpdate,
                   CheckBox1->isChecked() ? settings::True : settings::False);
}

void TForm7::Label6Click() { shell::OpenUrl(QUrl(VendorSiteUrl(SettingsFile()))); }

void TForm7::showEvent(QShowEvent *event)
{
    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Runs before the base class handles the event, so the labels and the box are filled by the
    // time the dialog appears.
    FormShow();
    QDialog::showEvent(event);
}

bool TForm7::eventFilter(QObject *watched, QEvent *event)
{
    // A left click on the site's address: taken on the press, acted on at the release.
    if (watched == Label6
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The label keeps receiving the mouse while the button is held, so a release can come from
        // outside it. The rectangle test lets the student cancel by dragging away before letting
        // go.
        if (event->type() == QEvent::MouseButtonRelease && Label6->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            Label6Click();
        // Left presses and releases on the label end here, also when the release fell outside and
        // opened nothing.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
