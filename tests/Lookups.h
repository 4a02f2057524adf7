// The fixture of the look-up tests driven through the scripted platform:
// the texts of the message boxes raised, and a log cleared of what starting
// the windows wrote into it.
#pragma once

#include "Fixture.h"

#include <QStringList>

class Lookups : public MonitorTest {
protected:
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto& box : platform.boxes)
            texts << box.text;
        return texts;
    }
    // The log without what starting the windows wrote into it.
    void Forget()
    {
        platform.log.clear();
        platform.boxes.clear();
    }
};
