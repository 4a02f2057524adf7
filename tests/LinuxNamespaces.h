// Helpers of the tests against the Linux back end: small files, shell
// commands, the time a step took, and namespaces of the test's own. A
// thread's network, mount and host-name namespaces are its own: a thread
// that unshares them sees a machine of the test's making, while the rest of
// the process stays where it is.
#pragma once

#include "platform/Backend.h"
#include "platform/linux/LinuxBackend.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline bool Sh(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The Linux back end, with message boxes noted instead of shown (they may
// not be shown from this thread), installed while it lives.
class QuietLinuxBackend : public LinuxBackend {
public:
    QuietLinuxBackend() { InstallBackend(this); }
    ~QuietLinuxBackend() override { InstallBackend(nullptr); }
    QuietLinuxBackend(const QuietLinuxBackend&) = delete;
    QuietLinuxBackend& operator=(const QuietLinuxBackend&) = delete;

    int MessageBox(HWND, const QString& text, const QString&, UINT) override
    {
        boxes << text;
        return IDOK;
    }
    QStringList boxes;
};

// Moves the calling thread into new namespaces of the kinds in `flags`; with
// a mount namespace, its mounts are made private so nothing done there is
// seen outside.
inline ::testing::AssertionResult Unshare(int flags)
{
    if (::unshare(flags) != 0)
        return ::testing::AssertionFailure() << "unshare: " << std::strerror(errno);
    if ((flags & CLONE_NEWNS) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return ::testing::AssertionFailure() << "private mounts: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}

// Mounts an empty file system over `dir`, in this thread's mount namespace.
inline bool EmptyOver(const char* dir)
{
    return ::mount("cv9a", dir, "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") == 0;
}

// Shows the file `path` in place of `target`, in this thread's mount namespace.
inline bool FileOver(const std::string& path, const char* target)
{
    return ::mount(path.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
}

} // namespace
