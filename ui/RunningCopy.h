// One Corvane per user and display. The first start listens on a local socket
// in the user's runtime folder, named after the display; a later start finds
// it there, asks it to call its main window up, and ends. Nothing is locked:
// the socket of a copy that ended answers no one, and the next start takes
// its place.
#pragma once

#include <functional>

class RunningCopy {
public:
    // Asks a copy already running for this user on this display to call its
    // window up; true when one did (this start should then end). Otherwise this
    // start becomes that copy: each later start runs `callUp` here, from the
    // event loop. Call once, with the application made.
    static bool CallUpOrListen(std::function<void()> callUp);
};
