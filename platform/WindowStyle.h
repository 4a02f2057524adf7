// Window-manager hints that Qt does not offer for every window type.
#pragma once

class QWidget;

// Keeps a top-level window off the task bar and the pager. Call it before each
// show: it adds the hints to the native window while it is still unmapped.
void SetSkipTaskbar(QWidget* window);

// Makes a dialog belong to its owner's window (none: to no window), so that
// the window manager keeps it above the owner and gives it the focus when it
// opens. Call it before each show; the window must be of the Qt::Dialog type.
void SetOwner(QWidget* window, QWidget* owner);

// Leaves maximize, minimize and resize out of what the window manager offers
// for a window of fixed size: only moving and closing remain, and the frame
// keeps its title bar and close box. Call it before each show.
void SetFixedFrame(QWidget* window);

// Whether the window manager has minimized (iconified) the window. Qt does
// not always learn of it: some managers say it only in WM_STATE.
bool Iconified(QWidget* window);

// Brings a window that the window manager minimized back to its normal state,
// as a client does by mapping it again. Nothing happens to any other window.
void Deiconify(QWidget* window);
