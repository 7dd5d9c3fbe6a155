#pragma once
// One run of the program from a host's side, shared by every host bridge: a new block file in the user's
// temporary folder, the host's rectangle written into it, the program started on it and waited for, and
// the result read back. Plain C++ and POSIX.

#include "bridge/TransferBlock.h"

#include <string>
#include <utility>

// A new empty file "PSPF<unique>.tmp" in the user's temporary folder ($TMPDIR, else /tmp); empty when
// none can be created.
std::string CreateTransferFileName();

// Removes the block file when a run leaves, whichever way it leaves.
class TFileRemover
{
public:
    explicit TFileRemover(std::string path) : m_path(std::move(path)) {}
    ~TFileRemover();
    TFileRemover(const TFileRemover&) = delete;
    TFileRemover& operator=(const TFileRemover&) = delete;

private:
    std::string m_path;
};

// Sizes the file to hold the block and writes the header and `pixels` (rows `descriptor.RowBytes` apart,
// of which the last row is read only up to its pixels). False when the file cannot be sized or mapped.
bool WriteTransferFile(const std::string& path, const TTransferDescriptor& descriptor, const void* pixels);

enum class TResultRead
{
    Unreadable, // the file is gone or cannot be mapped
    NotABlock,
    Rejected,
    Accepted
};

// Copies the program's result from the block file into the host's pixels as CopyTransferResult does.
TResultRead ReadTransferFile(const std::string& path, const TTransferDescriptor& sent, std::uint8_t* hostOut,
                             std::size_t hostRowBytes, std::int32_t hostPlanes);

// The folder the program runs in: its path up to the last separator; empty when it has none.
std::string ProgramFolder(const std::string& programPath);

enum class TProgramEnd
{
    NotStarted, // Code is the system's error number
    Exited,     // Code is the exit code
    Signalled,  // Code is the signal number
    Lost        // the exit status could not be collected (a host that ignores SIGCHLD)
};

struct TProgramRun
{
    TProgramEnd End = TProgramEnd::NotStarted;
    int Code = 0;
    // The program writes its result and exits with 0 only when the user accepted the edit.
    bool Accepted() const { return End == TProgramEnd::Exited && Code == 0; }
};

// Called while the program runs; returns nonzero when it found something to do. Without one, or when it
// returns 0, the wait sleeps 10 ms between looks at the program.
using TWaitPump = int (*)(void* context);

// Starts `program` with the block's path as its only argument in `workingFolder` (kept when empty),
// inheriting none of the caller's files, and waits for it to end.
TProgramRun RunProgram(const std::string& program, const std::string& workingFolder,
                       const std::string& blockPath, TWaitPump pump, void* pumpContext);
