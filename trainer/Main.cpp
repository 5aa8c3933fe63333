#include "Main.h"

#include "SettingsKeys.h"
#include "TrustedSettings.h"

#include "About.h"
#include "AccessibleSliders.h"
#include "AnswerFeedback.h"
#include "Application.h"
#include "AudioDevices.h"
#include "Catalogue.h"
#include "Files.h"
#include "FirstPaint.h"
#include "Installation.h"
#include "LoadingWindow.h"
#include "MessageBox.h"
#include "NetSettings.h"
#include "Pages.h"
#include "Paths.h"
#include "ProxySet.h"
#include "Records.h"
#include "Shell.h"
#include "Tolmira.h"
#include "VariantContent.h"
#include "WaveLength.h"
#include "viewOGE.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>
#include <utility>

TForm1 *Form1 = nullptr;

namespace {

const QString kWelcomeTitle =
    QStringLiteral("Добро пожаловать в станцию записи ответов OrvikОГЭ English Персональный");


// Routes events of the window's own widgets to its handlers without taking the one
// eventFilter() of TForm1 (other areas may need it).
class EventRouter : public QObject {
public:
    using Handler = std::function<bool(QObject *, QEvent *)>;
    EventRouter(QObject *parent, Handler handler) : QObject(parent), m_handler(std::move(handler)) {}
    bool eventFilter(QObject *watched, QEvent *event) override { return m_handler(watched, event); }

private:
    Handler m_handler;
};

// A push button outside a dialog takes only Space, which a run keeps for the melody: "End
// Answer" is pressed with Return and Enter as well (and with its shortcut F8).
class PressOnReturn : public QObject {
public:
    explicit PressOnReturn(QObject *parent) : QObject(parent) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

// Text in `color` whatever the state of the window (a style sheet's "color").
void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    QColor placeholder = color;
    placeholder.setAlpha(128);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, color);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    widget->setPalette(palette);
}

// Tahoma is the window's font; where it is missing the machine's DejaVu Sans stands in.
void SubstituteMissingTahoma()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

} // namespace

TForm1::TForm1(QWidget *parent, HiddenPages hiddenPages) : QWidget(parent)
{
    SubstituteMissingTahoma();
    accessible_sliders::Install(); // before any slider of the window is asked for its interface
    ui.setupUi(this);
    SetUpLook();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(819, 547);

    page0.setupUi(ui.TabSheet1);
    // The start page's title in green, its introduction on the page's own background.
    SetTextColor(page0.LabelWelcome, QColor(0x2e, 0x8b, 0x3a));
    QPalette memo = page0.Memo1->palette();
    memo.setColor(QPalette::Base, Qt::transparent);
    page0.Memo1->setPalette(memo);

    // Help menu; F1 works anywhere in the window because the item is also the window's action.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Справка"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::Key_F1));
    N1->setShortcutContext(Qt::WindowShortcut);
    addAction(N1);
    N2 = PopupMenu1->addAction(QStringLiteral("О программе"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);

    connect(page0.Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(page0.BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(page0.SpeedButton16, &QToolButton::clicked, this, &TForm1::SpeedButton16Click);
    connect(page0.SpeedButton18, &QToolButton::clicked, this, &TForm1::SpeedButton18Click);
    // The mouse opens the help menu on press (below); the keyboard's Space opens it under the button.
    connect(page0.SpeedButton17, &QToolButton::clicked, this, [this] {
        SpeedButton17MouseDown(page0.SpeedButton17->mapToGlobal(QPoint(0, page0.SpeedButton17->height())));
    });
    connect(page0.SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(page0.SpeedButton19, &QToolButton::clicked, this, &TForm1::SpeedButton19Click);

    auto *router = new EventRouter(this, [this](QObject *watched, QEvent *event) {
        if (watched == this && event->type() == QEvent::Resize) {
            FormResize();
            return false;
        }
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (field && (field == page0.Edit1 || field == page0.Edit2 || field == page0.Edit3)) {
            if (event->type() == QEvent::KeyRelease)
                UpdateNextButton();
            else if (event->type() == QEvent::KeyPress)
                IdentificationKeyDown(field, static_cast<QKeyEvent *>(event)->key());
            return false;
        }
        if (watched == page0.SpeedButton17 && event->type() == QEvent::MouseButtonPress) {
            SpeedButton17MouseDown(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        return false;
    });
    installEventFilter(router);
    page0.Edit1->installEventFilter(router);
    page0.Edit2->installEventFilter(router);
    page0.Edit3->installEventFilter(router);
    page0.SpeedButton17->installEventFilter(router);

    InitAudioPages();
    InitExamPages();
    // The pictures of the first paint, decoded ahead when the program started.
    page0.ImageWelcome->setPixmap(firstpaint::Picture("welcome"));
    ui.Image34->setPixmap(firstpaint::Picture("banner"));
    ui.Image33->setPixmap(firstpaint::Picture("clock"));
    const std::pair<QAbstractButton *, const char *> icons[] = {
        {page0.SpeedButton18, "cart"},   {page0.SpeedButton16, "view"},   {page0.SpeedButton4, "network"},
        {page0.SpeedButton17, "help"},   {page0.SpeedButton19, "update"}, {page0.BitBtn2, "folder"}};
    for (const auto &[button, name] : icons)
        button->setIcon(QIcon(firstpaint::Picture(name)));
    if (hiddenPages == HiddenPages::Now)
        SetUpHiddenPages();
    FormCreate();
}

void TForm1::SetUpHiddenPages()
{
    if (m_hiddenPagesReady)
        return;
    m_hiddenPagesReady = true;
    InitSoundPage();
    InitMusicPage();
    page4.setupUi(ui.TabSheet5);
    page5.setupUi(ui.TabSheet6);
    page6.setupUi(ui.TabSheet7);
    page7.setupUi(ui.TabSheet8);
    page8.setupUi(ui.TabSheet10);
    page9.setupUi(ui.TabSheet11);
    Playback.SetUpFinish(ui.TabSheet20);
    Feedback = new AnswerFeedback(ui.TabSheet20);
    RunPages.SetUp(ui, this);

    connect(page4.Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(page5.Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(page6.Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(page7.Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(page9.Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    auto *pressOnReturn = new PressOnReturn(this);
    RunPages.page11.Button13->installEventFilter(pressOnReturn);
    RunPages.page16.Button19->installEventFilter(pressOnReturn);
    connect(RunPages.page11.Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(RunPages.page16.Button19, &QPushButton::clicked, this, &TForm1::Button19Click);
    connect(Playback.finish.Button20, &QPushButton::clicked, this, &TForm1::Button20Click);
    connect(Playback.finish.ButtonSaveAnswers, &QPushButton::clicked, this, &TForm1::SaveAnswersForTeacher);
    for (int r = 1; r <= 3; ++r) {
        connect(Playback.AnswerRows[r - 1].play, &QToolButton::clicked, this, [this, r] { Playback.AnswerPlayClick(r); });
        connect(Playback.AnswerRows[r - 1].stop, &QToolButton::clicked, this, [this, r] { Playback.AnswerStopClick(r); });
    }
    CreateSilenceNotices();
    InitExamTimeChoice();
}

TForm1::~TForm1()
{
    // The event router's handler reads this window's members, so it goes before they do: left
    // to the QWidget destructor, it would still filter the events that the window's children
    // send while they are deleted, after the members are gone.
    for (QObject *child : children()) {
        if (auto *router = dynamic_cast<EventRouter *>(child)) {
            delete router;
            break;
        }
    }
}

void TForm1::ShowPage(int index) { ui.PageControl1->ShowPage(index, ui.Label118->text()); }

QString TForm1::DataDir() const
{
    return PrDataDir + QDir::separator() + QStringLiteral("OrvikOGEPersonal") + QDir::separator();
}
QString TForm1::SettingsFile() const { return DataDir() + QStringLiteral("setting.ini"); }
QString TForm1::CatalogueFile() const { return DataDir() + QStringLiteral("Variants.ini"); }
QString TForm1::RecordsRoot() const { return AccountRecordsRoot(DataDir()); }
QString TForm1::HelpFile() const
{
    // Beside the resources (an installed package's share folder), else in the data folder.
    const QString page = QStringLiteral("help") + QDir::separator() + QStringLiteral("index.html");
    return QFileInfo::exists(RootDir + page) ? RootDir + page : DataDir() + page;
}

QString TForm1::VendorPageUrl() const { return VendorUrl(SettingsFile(), QStringLiteral("/OrvikOGE.php")); }

// Runs before the pages' forms are set up, so that their widgets are made in these fonts rather
// than changed to them (a font change would, for one, build the variant list's popup at once).
void TForm1::SetUpLook()
{
    // The pages and the header band write in the application's font, not in the window's own.
    for (int i = 0; i < ui.PageControl1->count(); ++i)
        ui.PageControl1->widget(i)->setFont(QApplication::font());
    ui.Panel1->setFont(QApplication::font());
    // The header band is white behind its pictures; what is on it keeps the window's colours
    // (the banner's gray look is made from them).
    const QPalette::ColorRole backgroundRoles[] = {QPalette::Window, QPalette::Button, QPalette::Base};
    QPalette band = palette();
    for (const QPalette::ColorRole role : backgroundRoles)
        band.setColor(role, Qt::white);
    ui.Panel1->setPalette(band);
    for (QWidget *child : ui.Panel1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QPalette own = child->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (const QPalette::ColorRole role : backgroundRoles)
                own.setColor(group, role, palette().color(group, role));
        }
        child->setPalette(own);
    }
    for (QLabel *label : {ui.Label118, ui.Label119, ui.Label120})
        SetTextColor(label, QColor(0x1f, 0x3f, 0x73));
}

void TForm1::FormCreate()
{
    tmp = UserTempFolderPath(); // made ready when a run starts
    PrDataDir = AllUsersProfile();
    lstPack.clear();
    // The setting, else the installed package's resources, else the data folder.
    RootDir = installation::ResourceRoot(SettingsFile(), DataDir(),
                                         installation::PackageResourceFolder(QCoreApplication::applicationDirPath()));
    Playback.MusicPlay = false;
    // Provisional; rebuilt when a run starts.
    RecDir = RecordFolderPath(RecordsRoot(), QDate::currentDate(), page0.Edit3->text(),
                              page0.Edit1->text(), page0.Edit2->text());
    ui.Image33->setVisible(false);
    ui.Label119->setVisible(false);
    ui.Label120->setVisible(false);
    ui.Label118->setText(kWelcomeTitle);
    ShowPage(page::Start);
    // The automatic check never runs on a data folder that the machine's accounts share: the
    // administrator updates the program there.
    AutoVerUpdate = !MachineWideDataFolder()
        && TrustedSetting(SettingsFile(), settings::Options, settings::VerUpdate, settings::True) == settings::True;
}

void TForm1::FormShow()
{
    if (!DeferShowSteps) {
        FormShowSteps();
        return;
    }
    // The program runs the steps itself right after the first paint; until then the window
    // shows itself as it waits for them.
    setEnabled(false);
}

void TForm1::FormShowSteps()
{
    // Device lists, volumes and the level meter.
    Sound.SetUpSoundDevices();
    // Without a playback device the program is ending and the remaining steps are skipped (the
    // window waits for nothing); without a microphone they still run.
    if (ApplicationTerminating() && audio::ListSinks().empty()) {
        setEnabled(true);
        return;
    }
    // The network settings dialog is pre-filled from the proxy settings.
    if (Form6)
        Form6->PreFill();
    setEnabled(false);
    if (Form5) {
        Form5->Targets.variantBox = page0.ComboBox1;
        Form5->Targets.viewButton = page0.SpeedButton16;
        Form5->Targets.packList = &lstPack;
        Form5->Targets.mainWindow = this;
        Form5->Targets.focusTarget = page0.Edit1;
        Form5->Targets.dataDir = DataDir();
        Form5->Network = NetworkForLoading();
        Form5->ShowAndStart();
    }
    // The automatic update check.
    if (AutoVerUpdate)
        SpeedButton19Click();
}

void TForm1::FormResize()
{
    QWidget *pages = ui.PageControl1;
    pages->move((width() - pages->width()) / 2, (height() - pages->height()) / 2);
    ui.Panel1->move(pages->x(), pages->y());
}

bool TForm1::FormCloseQuery()
{
    if (!Exam.StartTest)
        return true;
    // The run goes on while the question is open. Yes cancels only the run that was asked about:
    // when it has finished meanwhile, the window closes and its answers stay.
    const quint64 askedIn = m_runSerial;
    const MsgResult answer = ShowMessageBox(this, QStringLiteral("Подтверждение выхода из программы"),
                                            QStringLiteral("Вы действительно хотите отменить тестирование?"),
                                            MsgIcon::Question, MsgButtons::YesNo);
    if (answer != MsgResult::Yes)
        return false;
    if (!Exam.StartTest || askedIn != m_runSerial)
        return true;
    ++m_runSerial;
    Exam.Cancel(); // the cancelled run takes no further step; its recording ends
    // Only a student folder that this run made inside the records root is ever deleted, and
    // never one whose answer stopped on a full disk: that run was not abandoned.
    if (!m_keepRunFolder)
        RemoveCreatedRecordFolder(RecordsRoot(), RecDir);
    return true;
}

void TForm1::FormClose()
{
    Sound.ReleaseMicLevelMeter();
    lstPack.clear();
    CompactCatalogue(CatalogueFile());
    DeleteUnpackedFiles(tmp);
}

void TForm1::UpdateNextButton()
{
    page0.Button5->setEnabled(!page0.Edit1->text().isEmpty() && !page0.Edit2->text().isEmpty()
                              && !page0.Edit3->text().isEmpty() && page0.ComboBox1->count() > 0);
}

void TForm1::IdentificationKeyDown(QLineEdit *field, int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    if (field == page0.Edit1)
        page0.Edit2->setFocus();
    else if (field == page0.Edit2)
        page0.Edit3->setFocus();
    else if (field == page0.Edit3 && page0.Button5->isEnabled())
        ShowPage(page::Sound);
}

void TForm1::Button5Click()
{
    if (Sound.ErrorSetSound) {
        ShowMessageBox(this, QStringLiteral("Ошибка инициализации звуковых устройств"),
                       QStringLiteral("Возникла проблема с подключением к устройству ввода или вывода "
                                      "звука. Проверьте корректность подключения микрофона и устройства "
                                      "вывода звука, правильность установки их драйверов, затем "
                                      "перезапустите эту программу."),
                       MsgIcon::Error);
        RequestApplicationTerminate();
        return;
    }
    ShowPage(page::Sound);
}

void TForm1::Button6Click()
{
    Playback.StopMelodyPreview();
    ShowPage(page::Music);
}

void TForm1::Button7Click()
{
    Playback.StopMelodyPreview();
    ShowPage(page::Start);
}

void TForm1::Button2Click()
{
    Playback.StopMelodyPreview();
    IniWriteString(SettingsFile(), settings::Options, settings::Music, Playback.ChosenMelody());
    ShowStoredExamTime();
    ShowPage(page::Instr);
}

void TForm1::Button1Click()
{
    Playback.StopMelodyPreview();
    ShowPage(page::Sound);
}

void TForm1::Button3Click() { ShowPage(page::Task1Intro); }
void TForm1::Button4Click() { ShowPage(page::Task2Intro); }
void TForm1::Button8Click() { ShowPage(page::Task3Intro); }
void TForm1::Button9Click() { ShowPage(page::PreStart); }

void TForm1::BitBtn2Click()
{
    QString root = RecordsRoot();
    while (root.endsWith(QDir::separator()))
        root.chop(1);
    shell::OpenPath(root);
}

void TForm1::SpeedButton16Click()
{
    if (!Form8)
        return;
    Form8->DataDir = DataDir();
    Form8->PackList = &lstPack;
    Form8->ShowVariant(page0.ComboBox1->currentText());
}

void TForm1::SpeedButton18Click() { shell::OpenUrl(QUrl(VendorPageUrl())); }

void TForm1::SpeedButton17MouseDown(const QPoint &globalPos) { PopupMenu1->popup(globalPos); }

void TForm1::N1Click() { shell::OpenPath(HelpFile()); }

void TForm1::N2Click()
{
    if (Form7)
        Form7->show();
}

bool TForm1::CreateRecDir(QString *errorText)
{
    const QString folder = RecordFolderPath(RecordsRoot(), QDate::currentDate(), page0.Edit3->text(),
                                            page0.Edit1->text(), page0.Edit2->text());
    if (!IsInsideRecordsRoot(RecordsRoot(), folder)) {
        if (errorText)
            *errorText = QStringLiteral("Папка для записи ответов должна лежать в папке записей.");
        return false;
    }
    if (!CreateRecordFolder(RecordsRoot(), folder, errorText))
        return false;
    RecDir = folder;
    return true;
}

void TForm1::ShowFinishPage()
{
    Exam.Finish();
    ++m_runSerial;
    Playback.StopMelody();
    DeleteUnpackedFiles(tmp); // the run's unpacked variant, whatever its members were named
    QLabel *lengths[3] = {Playback.finish.Label90, Playback.finish.Label91, Playback.finish.Label92};
    for (int k = 1; k <= 3; ++k) {
        const QString file = RecDir + QStringLiteral("Answer%1.wav").arg(k);
        try {
            lengths[k - 1]->setText(FormatAnswerLength(GetWaveLength(file)));
        } catch (const std::exception &) {
            // A missing or unreadable answer must not stop the finish.
            lengths[k - 1]->setText(QStringLiteral("--:--"));
        }
    }
    ShowTalkTimes();
    Playback.finish.SpeedButton8->setEnabled(true);
    Playback.finish.SpeedButton9->setEnabled(true);
    Playback.finish.SpeedButton10->setEnabled(true);
    // An extended run says so beside the answers ("Время ×1,5").
    const QString timeMark = ExamTimeOptionOf(Exam.Time).mark;
    Playback.finish.Label94->setText(QStringLiteral("Вы можете прослушать свои ответы.")
                                     + (timeMark.isEmpty() ? QString() : QLatin1Char(' ') + timeMark + QLatin1Char('.')));
    ui.Label119->setVisible(false);
    ui.Label120->setVisible(false);
    RunPages.ShowTimeMark(QString());
    ui.Image33->setVisible(false);
    ui.Label118->setText(QStringLiteral("Нажмите кнопку \"Завершить\""));
    ShowPage(page::Finish);
    // After the page shows: the analysis never delays it.
    Feedback->Start(RecDir);
}

void TForm1::Button20Click()
{
    Playback.StopAnswerPlayback();
    Feedback->Drop();
    RecDir = RecordDateFolderName(QDate::currentDate());
    setEnabled(true);
    page0.Edit1->clear();
    page0.Edit2->clear();
    page0.Edit3->clear();
    page0.Button5->setEnabled(false);
    ui.Image33->setVisible(false);
    ui.Label119->setVisible(false);
    ui.Label120->setVisible(false);
    RunPages.ShowTimeMark(QString());
    ui.Label118->setText(kWelcomeTitle);
    ShowPage(page::Start);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // An end that the program asked for itself skips the question and the closing steps.
    if (ApplicationTerminating()) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
