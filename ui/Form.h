// A top-level window of the monitor: fixed in size and place, without a task-bar
// button, addressable by the platform through its window handle.
#pragma once

#include "platform/User32.h"

#include <QFont>
#include <QWidget>

class Form : public QWidget, public HWND__ {
public:
    explicit Form(Qt::WindowFlags flags);

    HWND hWnd() { return this; }
    QWidget* Widget() override { return this; }
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Fixes the client area at left, top with width, height, all in twips.
    void SetClientArea(int left, int top, int width, int height);

    // Shows the window and waits until it is hidden or destroyed; timers keep
    // running meanwhile (a minimized window is still open). The program's
    // other windows ignore the user until then, and each refusal brings this
    // one to the front; the notification icon and its menu keep answering.
    // Asked again while it waits, it only brings the window to the front.
    void ShowModal();

    // Shows the window, restored if it was minimized, in front of the others
    // and with the focus.
    void ShowInFront();
    // Whether the window is minimized, by the program or by a window manager.
    bool Minimized();

    // Flags of a fixed dialog frame: title bar and close box only.
    static Qt::WindowFlags FixedDialog();
    // The same for a dialog that belongs to the main window.
    static Qt::WindowFlags OwnedDialog();
    // The font of the windows and their controls.
    static QFont WindowFont();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class QEventLoop* modalLoop_ = nullptr;
};
