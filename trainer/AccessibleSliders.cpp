/*
 * Gives Qt's accessibility layer its own interface for sliders, one that speaks in percent or
 * seconds where the slider asks for it. Install registers SliderFactory, which Qt calls when an
 * object's interface is needed and which wraps a QSlider in an AccessibleSlider. Values going out
 * pass through Reported and values coming in through SliderValue, both steered by the unit read
 * from the slider's property. The wrapper stores no value or unit, so the slider stays the single
 * source of both.
 */
#include "AccessibleSliders.h"

#include "SoundLevels.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>

#include <cmath>

namespace {

enum class Unit { Own, InvertedPercent, Seconds };

// Read at every question, so that a unit set after the interface was made still counts.
Unit UnitOf(const QObject *slider)
{
    const QString unit = slider->property("accessibleUnit").toString();
    if (unit == QLatin1String("invertedPercent"))
        return Unit::InvertedPercent;
    if (unit == QLatin1String("seconds"))
        return Unit::Seconds;
    return Unit::Own;
}

// From slider position to spoken value. Seconds are cut, not rounded: 1999 ms is reported as 1.
double Reported(Unit unit, int value)
{
    switch (unit) {
    case Unit::InvertedPercent: return std::lround(VolumeOfSliderPosition(value) * 100);
    case Unit::Seconds: return std::floor(value / 1000.0);
    case Unit::Own: break;
    }
    return value;
}

// The reverse of Reported, for a value set by the reader: 5 seconds become position 5000, and 70
// percent is passed on as a volume of 0.7.
int SliderValue(Unit unit, double reported)
{
    switch (unit) {
    case Unit::InvertedPercent: return SliderPositionOfVolume(reported / 100);
    case Unit::Seconds: return int(std::lround(reported * 1000));
    case Unit::Own: break;
    }
    return int(std::lround(reported));
}

class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(QSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the second base must be made before the pointer becomes void*, because that
        // base lies at a different address within the object.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(currentValue().toDouble());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Reported(unit(), slider()->value()); }
    void setCurrentValue(const QVariant &value) override
    {
        slider()->setValue(SliderValue(unit(), value.toDouble()));
    }
    // The inverted scale turns round: the lowest position is the highest volume.
    QVariant maximumValue() const override
    {
        return unit() == Unit::InvertedPercent ? Reported(unit(), slider()->minimum())
                                               : Reported(unit(), slider()->maximum());
    }
    QVariant minimumValue() const override
    {
        return unit() == Unit::InvertedPercent ? Reported(unit(), slider()->maximum())
                                               : Reported(unit(), slider()->minimum());
    }
    QVariant minimumStepSize() const override
    {
        // In seconds the step is a fixed 1, whatever the slider's own step in milliseconds.
        return unit() == Unit::Seconds ? 1.0 : double(slider()->singleStep());
    }

private:
    QSlider *slider() const { return static_cast<QSlider *>(widget()); }
    Unit unit() const { return UnitOf(slider()); }
};

QAccessibleInterface *SliderFactory(const QString &className, QObject *object)
{
    // Null tells Qt to go on looking elsewhere. Qt also asks with the names of base classes, so a
    // class derived from QSlider arrives here as "QSlider" too.
    if (className != QLatin1String("QSlider") || !object || !object->isWidgetType())
        return nullptr;
    return new AccessibleSlider(static_cast<QSlider *>(object));
}

} // namespace

namespace accessible_sliders {

void Install()
{
    // The initialiser of a local static runs a single time, which keeps the factory from being
    // registered twice.
    static const bool installed = [] {
        QAccessible::installFactory(SliderFactory);
        return true;
    }();
    (void)installed;
}

} // namespace accessible_sliders
