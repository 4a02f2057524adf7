#include "OptionButton.h"

#include "Twips.h"

OptionButton::OptionButton(QWidget* frame, const char* name, const QString& caption, int left, int top,
                           int width, int height)
    : QRadioButton(caption, frame)
{
    setObjectName(QLatin1String(name));
    // The options of one frame are one group, so that a screen reader
    // presents them as radio buttons and the arrow keys move among them.
    setAutoExclusive(true);
    Place(this, left, top, width, height);
    // Every way a button becomes selected passes here, also those that go
    // round the click (an assistive client's toggle action).
    QObject::connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Selected();
    });
}

void OptionButton::Value(bool selected)
{
    if (selected == isChecked())
        return;
    if (selected) {
        setChecked(true);
        return;
    }
    // An exclusive button refuses to be unselected; code may do it all the same.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void OptionButton::Selected()
{
    for (OptionButton* other : parentWidget()->findChildren<OptionButton*>(Qt::FindDirectChildrenOnly))
        if (other != this)
            other->Value(false);
    if (Click)
        Click();
}

void OptionButton::nextCheckState()
{
    // A click on the selected option changes nothing.
    Value(true);
}

void OptionButton::focusInEvent(QFocusEvent* event)
{
    // Qt would leave the focused option the group's only Tab stop; every
    // option keeps its place in the dialog's keyboard order.
    QWidget::focusInEvent(event);
}
