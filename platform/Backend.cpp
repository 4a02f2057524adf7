/*
 * Every platform call below goes to CurrentBackend(), so whatever InstallBackend last set answers
 * it from the next call on. Calls made before any install, or after installing nullptr, reach one
 * Linux desktop back end built on first use. NewIfTable2 builds the tables that GetIfTable2 hands
 * out, and FreeMibTable releases them, so both must keep to the same allocator.
 */
#include "Backend.h"

#include "platform/linux/LinuxBackend.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Null means no back end is installed and the desktop one answers.
Backend* installed = nullptr;
}

Backend& CurrentBackend()
{
    if (installed)
        return *installed;
    // Built only when a call arrives with nothing installed, and then kept for the rest of the
    // process.
    static LinuxBackend desktop;
    return desktop;
}

void InstallBackend(Backend* backend)
{
    // Only the pointer is kept, so the installed object must outlive every call made while it is
    // in place.
    installed = backend;
}

DWORD GetIfTable(MIB_IFTABLE* pIfTable, ULONG* pdwSize, BOOL bOrder)
{
    return CurrentBackend().GetIfTable(pIfTable, pdwSize, bOrder);
}

DWORD GetIfTable2(MIB_IF_TABLE2** Table)
{
    return CurrentBackend().GetIfTable2(Table);
}

MIB_IF_TABLE2* Backend::NewIfTable2(const MIB_IF_ROW2* rows, std::size_t count)
{
    // At least one row is reserved, so a zero count still gets a whole struct: count 0 gives the
    // header plus one unused row, with NumEntries 0.
    const std::size_t size =
        offsetof(MIB_IF_TABLE2, Table) + std::max<std::size_t>(count, 1) * sizeof(MIB_IF_ROW2);
    // Allocated with malloc because FreeMibTable releases it with free.
    void* memory = std::malloc(size);
    if (!memory)
        throw std::bad_alloc();
    auto* table = static_cast<MIB_IF_TABLE2*>(memory);
    table->NumEntries = static_cast<ULONG>(count);
    // Skipped for zero rows, so a null `rows` is allowed then.
    if (count)
        std::memcpy(table->Table, rows, count * sizeof(MIB_IF_ROW2));
    return table;
}

void FreeMibTable(void* Memory)
{
    std::free(Memory);
}

BOOL Shell_NotifyIconW(DWORD dwMessage, NOTIFYICONDATA* lpData)
{
    return CurrentBackend().Shell_NotifyIconW(dwMessage, lpData);
}

int MessageBox(HWND hWnd, const QString& text, const QString& caption, UINT uType)
{
    return CurrentBackend().MessageBox(hWnd, text, caption, uType);
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    return CurrentBackend().SetWindowPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

void ResetScreenMousePointer()
{
    CurrentBackend().ResetScreenMousePointer();
}

BOOL TrackPopupMenu(QMenu* hMenu, UINT uFlags, HWND hWnd)
{
    return CurrentBackend().TrackPopupMenu(hMenu, uFlags, hWnd);
}

void RtlMoveMemory(void* Destination, const void* Source, std::size_t Length)
{
    // memmove allows overlapping ranges, and a zero length never touches either pointer.
    if (Length)
        std::memmove(Destination, Source, Length);
}

HANDLE GetProcessHeap()
{
    return CurrentBackend().GetProcessHeap();
}

void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, std::size_t dwBytes)
{
    return CurrentBackend().HeapAlloc(hHeap, dwFlags, dwBytes);
}

BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, void* lpMem)
{
    return CurrentBackend().HeapFree(hHeap, dwFlags, lpMem);
}

void ExitProcess(UINT uExitCode)
{
    CurrentBackend().ExitProcess(uExitCode);
}

QString AppPath()
{
    return CurrentBackend().AppPath();
}

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData)
{
    return CurrentBackend().WSAStartup(wVersionRequested, lpWSAData);
}

int WSACleanup()
{
    return CurrentBackend().WSACleanup();
}

int WSAGetLastError()
{
    return CurrentBackend().WSAGetLastError();
}

int Winsock::gethostname(char* name, int namelen)
{
    return CurrentBackend().gethostname(name, namelen);
}

HOSTENT* Winsock::gethostbyname(const char* name)
{
    return CurrentBackend().gethostbyname(name);
}

UCHAR Netbios(NCB* pcnb)
{
    return CurrentBackend().Netbios(pcnb);
}

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* pAdapterInfo, ULONG* pOutBufLen)
{
    return CurrentBackend().GetAdaptersInfo(pAdapterInfo, pOutBufLen);
}

DWORD GetNetworkParams(FIXED_INFO* pFixedInfo, ULONG* pOutBufLen)
{
    return CurrentBackend().GetNetworkParams(pFixedInfo, pOutBufLen);
}

DWORD GetIpAddrTable(MIB_IPADDRTABLE* pIpAddrTable, ULONG* pdwSize, BOOL bOrder)
{
    return CurrentBackend().GetIpAddrTable(pIpAddrTable, pdwSize, bOrder);
}
