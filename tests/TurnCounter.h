// For the tests of routines that let the message loop run in their middle.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>

// Counts the turns of the message loop: a posted event that posts itself
// again runs once per turn. `onTurn` sees each turn as it happens.
class TurnCounter : public QObject {
public:
    TurnCounter() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    int turns = 0;
    std::function<void()> onTurn;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++turns;
        if (onTurn)
            onTurn();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
};
