/*
 * Answers the platform calls on Linux: the interface tables through links_, the notification icon
 * through tray_, dialogs, window stacking and menus through Qt, heap calls through the C
 * allocator, and socket and IP helper calls through net_. One read of the interface table goes
 * into rows_ and wide_ and is tagged with the event loop pass it came from. That read can serve a
 * size probe, the fill after it and the 64-bit table asked for next. The flags rowsFromProbe_ and
 * wideFromFill_ each serve only the next call. Out of that order, a call takes a read of this pass
 * or makes a new one.
 */
#include "LinuxBackend.h"

#include "LoopPass.h"

#include <QApplication>
#include <QFileInfo>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

bool LinuxBackend::ReadRows(bool mayShare)
{
    // Only a read made in this same pass is shared; readPass_ 0 means none may be shared.
    if (mayShare && readPass_ != 0 && readPass_ == looppass::Current())
        return true;
    // These are cleared before the read, so a failed read leaves no rows marked as shareable or as
    // handed out.
    readPass_ = 0;
    rowsFromProbe_ = false;
    wideFromFill_ = false;
    if (!links_.Read(rows_, wide_))
        return false;
    readPass_ = looppass::Current();
    return true;
}

DWORD LinuxBackend::GetIfTable(MIB_IFTABLE* pIfTable, ULONG* pdwSize, BOOL bOrder)
{
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    // A probe asks the kernel, unless another probe already did in this pass
    // of the event loop; the fill right after a probe is answered from the
    // same read.
    const bool probe = !pIfTable;
    wideFromFill_ = false;
    // A probe may reuse this pass's read. A fill takes the probe's rows when there are any, and
    // otherwise reads anew without sharing.
    if (!(probe ? ReadRows(true) : rowsFromProbe_ || ReadRows(false)))
        return ERROR_NOT_SUPPORTED;
    // The probe's rows serve one fill only; the flag is set again below when this call answers
    // with a size.
    rowsFromProbe_ = false;

    const std::size_t needed = offsetof(MIB_IFTABLE, table) + rows_.size() * sizeof(MIB_IFROW);
    if (!pIfTable || *pdwSize < needed) {
        *pdwSize = static_cast<ULONG>(needed);
        rowsFromProbe_ = true;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (bOrder) {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const MIB_IFROW& a, const MIB_IFROW& b) { return a.dwIndex < b.dwIndex; });
        // Later readers of this pass may want the kernel's order.
        readPass_ = 0;
    }
    const DWORD count = static_cast<DWORD>(rows_.size());
    auto* bytes = reinterpret_cast<BYTE*>(pIfTable);
    std::memcpy(bytes, &count, sizeof count);
    if (count)
        std::memcpy(bytes + offsetof(MIB_IFTABLE, table), rows_.data(), rows_.size() * sizeof(MIB_IFROW));
    // This lets the GetIfTable2 call that follows hand out the counters of these very rows.
    wideFromFill_ = true;
    return NO_ERROR;
}

DWORD LinuxBackend::GetIfTable2(MIB_IF_TABLE2** Table)
{
    if (!Table)
        return ERROR_INVALID_PARAMETER;
    *Table = nullptr;
    // The counters of the rows a fill just handed out, else of this pass's read.
    const bool fromFill = wideFromFill_;
    wideFromFill_ = false;
    if (!fromFill && !ReadRows(true))
        return ERROR_NOT_SUPPORTED;
    // wide_ must pair row for row with rows_; it is empty when the kernel gives no 64-bit
    // counters.
    if (wide_.size() != rows_.size())
        return ERROR_NOT_SUPPORTED;
    *Table = NewIfTable2(wide_.data(), wide_.size());
    return NO_ERROR;
}

BOOL LinuxBackend::Shell_NotifyIconW(DWORD dwMessage, NOTIFYICONDATA* lpData)
{
    return tray_.Notify(dwMessage, lpData);
}

int LinuxBackend::MessageBox(HWND, const QString& text, const QString& caption, UINT uType)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    // The mask 0xF0 picks out the icon bits of uType; any other icon shows none. The box offers
    // only OK, so the answer is always IDOK.
    if ((uType & 0xF0) == MB_ICONINFORMATION)
        box.setIcon(QMessageBox::Information);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    return IDOK;
}

BOOL LinuxBackend::SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int, int, int, int, UINT)
{
    if (!hWnd || !hWnd->Widget())
        return FALSE;
    QWidget* w = hWnd->Widget();
    // Position, size and flags are ignored. Only a change of the topmost state acts, and any other
    // insert-after value still reports success.
    if (hWndInsertAfter != HWND_TOPMOST && hWndInsertAfter != HWND_NOTOPMOST)
        return TRUE;
    const bool top = hWndInsertAfter == HWND_TOPMOST;
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top)
        return TRUE;
    // Changing a top-level window's flags hides it; a shown window comes back.
    const bool shown = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, top);
    if (shown)
        w->show();
    return TRUE;
}

void LinuxBackend::ResetScreenMousePointer()
{
    // Override cursors stack; this pops all of them, not just the last one set.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

BOOL LinuxBackend::TrackPopupMenu(QMenu* hMenu, UINT uFlags, HWND)
{
    if (!hMenu)
        return FALSE;
    // A StatusNotifier panel says where its icon was clicked.
    QPoint at = tray_.PopupAnchor().value_or(QCursor::pos());
    // For a right-aligned menu the point is its right edge, so it moves left by the menu's
    // preferred width. exec blocks until the menu closes.
    if (uFlags & TPM_RIGHTALIGN)
        at.rx() -= hMenu->sizeHint().width();
    hMenu->exec(at);
    return TRUE;
}

HANDLE LinuxBackend::GetProcessHeap()
{
    // The address of this static is a non-null handle; HeapAlloc and HeapFree ignore it.
    static int heap;
    return &heap;
}

void* LinuxBackend::HeapAlloc(HANDLE, DWORD dwFlags, std::size_t dwBytes)
{
    // A zero-byte request asks for one byte, so a success still yields a pointer for HeapFree.
    return (dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, dwBytes ? dwBytes : 1)
                                        : std::malloc(dwBytes ? dwBytes : 1);
}

BOOL LinuxBackend::HeapFree(HANDLE, DWORD, void* lpMem)
{
    std::free(lpMem);
    return TRUE;
}

void LinuxBackend::ExitProcess(UINT uExitCode)
{
    // The display connection closes with the process, which takes the icon's
    // window with it; nothing else is to be saved.
    tray_.Flush();
    // _exit runs no atexit handlers or destructors and flushes no stdio, so the streams are
    // flushed here.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(uExitCode));
}

QString LinuxBackend::AppPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before a QCoreApplication exists, the folder of the executable's resolved path is used.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

int LinuxBackend::WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData)
{
    // This and the socket and IP helper calls below pass straight to net_.
    return net_.WSAStartup(wVersionRequested, lpWSAData);
}

int LinuxBackend::WSACleanup()
{
    return net_.WSACleanup();
}

int LinuxBackend::WSAGetLastError()
{
    return net_.WSAGetLastError();
}

int LinuxBackend::gethostname(char* name, int namelen)
{
    return net_.gethostname(name, namelen);
}

HOSTENT* LinuxBackend::gethostbyname(const char* name)
{
    return net_.gethostbyname(name);
}

UCHAR LinuxBackend::Netbios(NCB* pcnb)
{
    return net_.Netbios(pcnb);
}

DWORD LinuxBackend::GetAdaptersInfo(IP_ADAPTER_INFO* pAdapterInfo, ULONG* pOutBufLen)
{
    return net_.GetAdaptersInfo(pAdapterInfo, pOutBufLen);
}

DWORD LinuxBackend::GetNetworkParams(FIXED_INFO* pFixedInfo, ULONG* pOutBufLen)
{
    return net_.GetNetworkParams(pFixedInfo, pOutBufLen);
}

DWORD LinuxBackend::GetIpAddrTable(MIB_IPADDRTABLE* pIpAddrTable, ULONG* pdwSize, BOOL bOrder)
{
    return net_.GetIpAddrTable(pIpAddrTable, pdwSize, bOrder);
}
