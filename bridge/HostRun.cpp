/*
 * Hands a pixel block to an outside program through a temporary file and reads its answer back.
 * The steps go in order: CreateTransferFileName makes the file, WriteTransferFile fills it with a
 * header and the host's rows, and RunProgram starts the program with the file's path and waits for
 * it. ReadTransferFile then checks and copies the result, and TFileRemover deletes the file when
 * it goes out of scope.
 */
#include "bridge/HostRun.h"

#include "bridge/FileMapping.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void SleepTenMilliseconds()
{
    timespec delay{0, 10'000'000};
    // On an interruption nanosleep writes the time still left into delay, so the loop sleeps only
    // for that remainder.
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

} // namespace

std::string CreateTransferFileName()
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
    if (name.back() != '/')
        name += '/';
    // mkostemps keeps the last 4 characters, ".tmp", as a suffix and replaces the six X characters
    // before them with a name that is not in use yet.
    name += "PSPFXXXXXX.tmp";
    // The file is created here and closed at once, so it stays on disk until something unlinks it;
    // an empty name means the file could not be created.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

TFileRemover::~TFileRemover()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool WriteTransferFile(const std::string& path, const TTransferDescriptor& descriptor, const void* pixels)
{
    // A failed size calculation, or any dimension below 1, means no file is written.
    const auto size = TransferBlockSize(descriptor.Height, descriptor.RowBytes);
    if (!size || descriptor.Width < 1 || descriptor.Height < 1 || descriptor.Planes < 1)
        return false;
    TFileMapping mapping;
    if (!mapping.Create(path) || !mapping.SetSize(*size))
        return false;
    std::uint8_t* data = mapping.Map(0, 0, TMapAccess::Write);
    if (data == nullptr)
        return false;
    WriteTransferHeader(data, descriptor);
    // The host's last row may end right after its pixels, so only the pixels of that row are read;
    // the rest of the block keeps the zeros the file was extended with.
    const auto rowBytes = static_cast<std::size_t>(descriptor.RowBytes);
    // Example: Width 100, Planes 3, RowBytes 304, Height 2 gives lastRow 300 and length 304 + 300
    // = 604 bytes after the header.
    const std::size_t lastRow = std::min(rowBytes, static_cast<std::size_t>(descriptor.Width) *
                                                       static_cast<std::size_t>(descriptor.Planes));
    const std::size_t length = (static_cast<std::size_t>(descriptor.Height) - 1) * rowBytes + lastRow;
    std::memcpy(data + kTransferHeaderSize, pixels, length);
    mapping.Unmap(data);
    return true;
}

TResultRead ReadTransferFile(const std::string& path, const TTransferDescriptor& sent, std::uint8_t* hostOut,
                             std::size_t hostRowBytes, std::int32_t hostPlanes)
{
    TFileMapping mapping;
    if (!mapping.OpenReadOnly(path))
        return TResultRead::Unreadable;
    const std::size_t size = mapping.Size();
    const std::uint8_t* data = mapping.Map(0, 0, TMapAccess::Read);
    if (data == nullptr)
        return TResultRead::Unreadable;
    const TResultStatus status = CopyTransferResult(data, size, sent, hostOut, hostRowBytes, hostPlanes);
    mapping.Unmap(const_cast<std::uint8_t*>(data));
    // The result's status is mapped one to one, and an unmapping failure cannot change it.
    switch (status) {
    case TResultStatus::Accepted:
        return TResultRead::Accepted;
    case TResultStatus::Rejected:
        return TResultRead::Rejected;
    case TResultStatus::NotABlock:
        break;
    }
    return TResultRead::NotABlock;
}

// Examples: "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/", and a bare "tool" gives an empty
// folder.
std::string ProgramFolder(const std::string& programPath)
{
    const std::size_t slash = programPath.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : programPath.substr(0, slash);
}

TProgramRun RunProgram(const std::string& program, const std::string& workingFolder,
                       const std::string& blockPath, TWaitPump pump, void* pumpContext)
{
    TProgramRun run;
    posix_spawn_file_actions_t actions;
    // Without file actions the run cannot start; ENOMEM stands in as its code.
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        run.Code = ENOMEM;
        return run;
    }
    if (!workingFolder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // The program starts in its own folder, so a relative path must be made whole from ours first.
    std::string path = program;
    // A name with no slash at all is left unchanged.
    if (!path.empty() && path.front() != '/' && path.find('/') != std::string::npos) {
        std::string current(4096, '\0');
        if (::getcwd(current.data(), current.size()) != nullptr)
            path = current.c_str() + std::string("/") + path;
    }
    std::string block = blockPath;
    char* arguments[] = {path.data(), block.data(), nullptr};
    pid_t child = 0;
    // The child gets two arguments, its own path and the block's path, and the host's environment;
    // a nonzero code is the spawn error.
    run.Code = ::posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (run.Code != 0)
        return run;

    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status)) {
                run.End = TProgramEnd::Exited;
                run.Code = WEXITSTATUS(status);
            } else {
                run.End = TProgramEnd::Signalled;
                run.Code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            return run;
        }
        // An interrupted wait is retried, and any other error ends the run as Lost with that
        // errno.
        if (done < 0 && errno != EINTR) {
            run.End = TProgramEnd::Lost;
            run.Code = errno;
            return run;
        }
        // While the child runs, the pump may handle the host's events; the loop sleeps 10 ms only
        // when it did nothing.
        const bool handled = pump != nullptr && pump(pumpContext) != 0;
        if (!handled)
            SleepTenMilliseconds();
    }
}
