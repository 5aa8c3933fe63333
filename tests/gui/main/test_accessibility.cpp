// What a screen reader finds in the trainer's windows, through Qt's own accessibility
// interfaces: a name for every control on every page of the main window and in every dialog,
// no page tabs, sliders in the units a student knows, one group of melody choices.
#include "MainTestSupport.h"

#include "About.h"
#include "DownVarPack.h"
#include "LoadingWindow.h"
#include "Pages.h"
#include "ProxySet.h"
#include "TrainerWindows.h"
#include "VerSound.h"
#include "viewOGE.h"
#include "ui_viewOGE.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>

namespace {

// A widget a student can reach or operate: it takes Tab, or it is a button, slider or field.
bool IsControl(QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton *>(widget)
        || qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QComboBox *>(widget)
        || qobject_cast<QLineEdit *>(widget);
}

QString NameOf(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The controls of `root` that a screen reader would announce without a name. A combo box's own
// line edit and a spin box's editor are parts of their owner.
QStringList UnnamedControls(QWidget *root)
{
    QStringList unnamed;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!IsControl(widget) || qobject_cast<QComboBox *>(widget->parentWidget()))
            continue;
        if (widget->inherits("QScrollBar") || widget->inherits("QAbstractItemView"))
            continue;
        if (NameOf(widget).trimmed().isEmpty())
            unnamed << widget->objectName() + QLatin1Char('/') + QLatin1String(widget->metaObject()->className());
    }
    return unnamed;
}

// Every role in the accessibility tree below `iface`.
void CollectRoles(QAccessibleInterface *iface, QList<QAccessible::Role> &roles, int depth = 0)
{
    if (!iface || depth > 64)
        return;
    roles << iface->role();
    for (int i = 0; i < iface->childCount(); ++i)
        CollectRoles(iface->child(i), roles, depth + 1);
}

} // namespace

// Every page of the main window: each control has a name; no page tab exists anywhere in the tree.
TEST_F(MainWindowTest, EveryControlOfEveryPageHasAName)
{
    for (int index = 0; index < page::Count; ++index) {
        SCOPED_TRACE(index);
        form->ShowPage(index);
        EXPECT_EQ(UnnamedControls(form->ui.PageControl1->widget(index)), QStringList());
    }
    QList<QAccessible::Role> roles;
    CollectRoles(QAccessible::queryAccessibleInterface(form.get()), roles);
    EXPECT_FALSE(roles.contains(QAccessible::PageTab));
    EXPECT_FALSE(roles.contains(QAccessible::PageTabList));
    EXPECT_TRUE(roles.contains(QAccessible::Slider)); // the walk reached the pages
}

// The identification fields are each named by their own label, which is their buddy; so are the
// sound page's device lists and volume sliders.
TEST_F(MainWindowTest, FieldsAreNamedByTheirOwnLabels)
{
    struct Case { QLabel *label; QWidget *field; const char *name; };
    const SoundPage &sound = form->Sound;
    const Case cases[] = {
        {form->page0.Label1, form->page0.Edit1, "Фамилия"},
        {form->page0.Label2, form->page0.Edit2, "Имя"},
        {form->page0.Label3, form->page0.Edit3, "Класс"},
        {sound.form.Label131, sound.form.ComboBox2, "Микрофон"},
        {sound.form.Label132, sound.form.ComboBox3, "Динамики"},
        {sound.form.Label133, sound.form.TrackBar1, "Громкость микрофона"},
        {sound.form.Label134, sound.form.TrackBar2, "Громкость динамиков"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.label->buddy(), c.field);
        EXPECT_EQ(NameOf(c.field), QString::fromUtf8(c.name));
    }
}

// The volume sliders read in percent (the slider's top is 100 %), the position sliders in
// seconds; a value set by the reader lands on the slider in its own units.
TEST_F(MainWindowTest, SlidersReportPercentAndSeconds)
{
    QSlider *volume = form->Sound.form.TrackBar1;
    volume->setValue(3);
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(volume)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 97);
    EXPECT_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(volume)->text(QAccessible::Value), QStringLiteral("97"));
    value->setCurrentValue(40);
    EXPECT_EQ(volume->value(), 60);

    for (QSlider *position : {form->Playback.music.TrackBar4, form->Playback.finish.TrackBar8}) {
        SCOPED_TRACE(position->objectName().toStdString());
        position->setEnabled(true);
        position->setRange(0, 125400);
        position->setValue(61700);
        QAccessibleValueInterface *seconds = QAccessible::queryAccessibleInterface(position)->valueInterface();
        ASSERT_NE(seconds, nullptr);
        EXPECT_EQ(seconds->currentValue().toDouble(), 61);
        EXPECT_EQ(seconds->maximumValue().toDouble(), 125);
        seconds->setCurrentValue(90);
        EXPECT_EQ(position->value(), 90000);
    }
}

// The melody choices are radio buttons of one group: choosing one clears the other three, by
// clicked or chosen by the window's handler, and the choice stored is the one shown.
TEST_F(MainWindowTest, MelodyChoicesAreOneGroupOfRadioButtons)
{
    auto &m = form->Playback.music;
    QRadioButton *radios[4] = {m.RadioButton1, m.RadioButton2, m.RadioButton3, m.RadioButton4};
    for (QRadioButton *radio : radios)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(radio)->role(), QAccessible::RadioButton);
    m.RadioButton3->click();
    EXPECT_EQ(form->Playback.ChosenMelody(), QStringLiteral("3"));
    for (QRadioButton *radio : radios)
        EXPECT_EQ(radio->isChecked(), radio == m.RadioButton3);
    m.RadioButton3->click(); // a second click keeps the choice
    EXPECT_TRUE(m.RadioButton3->isChecked());
    form->Playback.RadioButtonClick(1);
    for (QRadioButton *radio : radios)
        EXPECT_EQ(radio->isChecked(), radio == m.RadioButton1);
}

// Every dialog of the trainer: each control has a name.
TEST_F(MainWindowTest, EveryControlOfEveryDialogHasAName)
{
    struct Case { const char *name; std::function<std::unique_ptr<QWidget>()> make; };
    const Case cases[] = {
        {"sound check", [] { return std::make_unique<TForm2>(); }},
        {"loading", [] { return std::make_unique<TForm5>(); }},
        {"network settings", [] { return std::make_unique<TForm6>(); }},
        {"about", [] { return std::make_unique<TForm7>(); }},
        {"viewer", [] { return std::make_unique<TForm8>(); }},
        {"download wait", [] { return std::make_unique<TForm9>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = c.make();
        EXPECT_EQ(UnnamedControls(window.get()), QStringList());
    }
}

// The viewer's task texts, like the run's, can only be read and are English texts.
TEST_F(MainWindowTest, ViewerTextsAreReadOnlyEnglish)
{
    TForm8 viewer;
    const auto &v = *viewer.ui;
    for (QPlainTextEdit *box : {v.Memo1, v.Memo2, v.Memo3, v.Memo4, v.Memo5}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setPlainText(QStringLiteral("Task text."));
        QTest::keyClicks(box, QStringLiteral("ab"));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->toPlainText(), QStringLiteral("Task text."));
        EXPECT_EQ(box->locale().language(), QLocale::English);
    }
    EXPECT_EQ(v.RichEdit1->locale().language(), QLocale::English);
    EXPECT_TRUE(v.RichEdit1->isReadOnly());
}
