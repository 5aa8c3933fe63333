#include "ProxySet.h"

#include "SettingsKeys.h"

#include "MessageBox.h"
#include "NetSettings.h"
#include "Paths.h"
#include "Tolmira.h"
#include "ui_ProxySet.h"

#include <QDir>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QShowEvent>

TForm6 *Form6 = nullptr;

namespace {

// The password field shows "*" for every character.
class StarPasswordStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

TForm6::TForm6(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm6>())
{
    ui->setupUi(this);
    // Tahoma 8 pt, as the main window; where it is missing DejaVu Sans stands in.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // A fixed dialog frame.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(315, 291);
    auto *star = new StarPasswordStyle();
    star->setParent(ui->Edit4);
    ui->Edit4->setStyle(star);
    ui->Edit4->setEchoMode(QLineEdit::Password);
    // Start state: both boxes clear, the login fields disabled, the edit fields empty.
    ui->CheckBox1->setChecked(false);
    ui->CheckBox2->setChecked(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->Label5),
                       static_cast<QWidget *>(ui->Edit3), static_cast<QWidget *>(ui->Edit4)})
        w->setEnabled(false);

    // Clicks (not programmatic changes) run the handlers; loading applies the same rules itself.
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TForm6::CheckBox1Click);
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TForm6::CheckBox2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm6::BitBtn2Click);
    ui->Edit2->installEventFilter(this);
}

TForm6::~TForm6() = default;

QString TForm6::SettingsFile() const { return DataFolder() + QStringLiteral("setting.ini"); }

void TForm6::Load(const QString &missingProxyCon)
{
    const QString file = SettingsFile();
    if (IniReadString(file, settings::Options, settings::ProxyCon, missingProxyCon) != settings::True) {
        // The texts of the edit fields stay as they are.
        ui->CheckBox1->setChecked(false);
        ApplyEnabling();
        return;
    }
    ui->CheckBox1->setChecked(true);
    ui->Edit1->setText(IniReadString(file, settings::Options, settings::ProxyIP, QStringLiteral("127.0.0.1")));
    ui->Edit2->setText(IniReadString(file, settings::Options, settings::ProxyPort, QStringLiteral("3128")));
    ui->Edit3->setText(IniReadString(file, settings::Options, settings::ProxyLogin, QString()));
    ui->Edit4->setText(ReadProxyPassword(IniReadString(file, settings::Options, settings::ProxyPassword, QString())));
    ui->CheckBox2->setChecked(
        IniReadString(file, settings::Options, settings::ProxyAuth, settings::False) == settings::True);
    ApplyEnabling();
}

void TForm6::FormShow() { Load(settings::False); }

void TForm6::PreFill() { Load(settings::True); }

void TForm6::ApplyEnabling()
{
    const bool proxy = ui->CheckBox1->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->GroupBox1), static_cast<QWidget *>(ui->Label2),
                       static_cast<QWidget *>(ui->Label3), static_cast<QWidget *>(ui->Edit1),
                       static_cast<QWidget *>(ui->Edit2), static_cast<QWidget *>(ui->CheckBox2)})
        w->setEnabled(proxy);
    const bool login = proxy && ui->CheckBox2->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->Label5),
                       static_cast<QWidget *>(ui->Edit3), static_cast<QWidget *>(ui->Edit4)})
        w->setEnabled(login);
}

void TForm6::CheckBox1Click() { ApplyEnabling(); }

void TForm6::CheckBox2Click() { ApplyEnabling(); }

bool TForm6::Edit2KeyPress(const QKeyEvent *event) const
{
    // Moving between the dialog's controls and its buttons is no typing.
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Backspace:
        return false;
    default:
        break;
    }
    if (event->matches(QKeySequence::Paste))
        return true;
    const QString text = event->text();
    if (text.isEmpty()) {
        // Keys without a character (arrows, Home, Delete) do not type; control shortcuts do.
        return event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    }
    for (const QChar c : text) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('\b'))
            return true;
    }
    return false;
}

bool TForm6::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit2 && event->type() == QEvent::KeyPress)
        return Edit2KeyPress(static_cast<QKeyEvent *>(event));
    if (watched == ui->Edit2 && event->type() == QEvent::ShortcutOverride) {
        // Keeps the field's own paste shortcut from bypassing the filter.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm6::BitBtn1Click()
{
    const QString file = SettingsFile();
    // Every value is written in turn; the first that cannot be written stops the saving.
    bool saved = true;
    const auto write = [&](const QString &key, const QString &value) {
        saved = saved && IniWriteStringChecked(file, settings::Options, key, value);
    };
    if (ui->CheckBox1->isChecked()) {
        // The protected form first: when it cannot be made, nothing is written.
        const bool login = ui->CheckBox2->isChecked();
        const QString password = login ? ProtectProxyPassword(ui->Edit4->text()) : QString();
        write(settings::ProxyCon, settings::True);
        write(settings::ProxyIP, ui->Edit1->text());
        write(settings::ProxyPort, ui->Edit2->text());
        if (login) {
            write(settings::ProxyAuth, settings::True);
            write(settings::ProxyLogin, ui->Edit3->text());
            write(settings::ProxyPassword, password);
        } else {
            write(settings::ProxyAuth, settings::False);
        }
    } else {
        write(settings::ProxyCon, settings::False);
        write(settings::ProxyIP, QString());
        write(settings::ProxyPort, QString());
        write(settings::ProxyLogin, QString());
        write(settings::ProxyPassword, QString());
    }
    if (!saved) {
        // The dialog stays open with what was typed, so that "OK" can be pressed again.
        ShowMessageBox(this, windowTitle(),
                       QStringLiteral("Не удалось сохранить настройки сети в файл \"%1\". Проверьте, "
                                      "что файл и папка данных доступны для записи, и нажмите "
                                      "\"OK\" ещё раз.")
                           .arg(QDir::toNativeSeparators(file)),
                       MsgIcon::Error);
        return;
    }
    accept();
}

void TForm6::BitBtn2Click() { reject(); }

void TForm6::FormClose()
{
    if (QWidget *main = parentWidget())
        main->setEnabled(true);
}

void TForm6::done(int result)
{
    // Every way of closing (OK, Отмена, Escape, the title bar's close button) ends here.
    QDialog::done(result);
    FormClose();
}

void TForm6::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        FormShow();
        // Centred over the main window.
        if (QWidget *main = parentWidget()) {
            const QRect frame = main->frameGeometry();
            move(frame.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}
