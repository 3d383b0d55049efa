#pragma once

// Who else uses a serial device, as a POSIX system shows it: active kernel
// consoles, processes with the device open, UUCP lock files. The port's Open
// asks these before it touches a device; the functions take the system's
// directories as parameters so that tests can give their own. POSIX only.

#include <string>
#include <vector>

struct PortHolder {
  long pid = 0;
  std::string program;  // as the system names the process ("cat"); may be empty
};

// The program name of process `pid` (procDir/<pid>/comm), or empty.
std::string ProcessName(long pid, const std::string& procDir);

// True when `devicePath` is one of the consoles named in `activeConsoles`
// (the text of /sys/class/tty/console/active: device names below /dev,
// blank separated). Links are followed on both sides.
bool IsActiveConsole(const std::string& devicePath, const std::string& activeConsoles);

// The processes other than this one that have `devicePath` open: every
// descriptor under procDir/<pid>/fd that leads to the same character device.
// Processes whose descriptors this user may not read are not seen.
std::vector<PortHolder> FindPortHolders(const std::string& devicePath, const std::string& procDir);

// The UUCP lock file of `devicePath` in `lockDir`: "LCK.." and the device's
// path below /dev with '/' as '_' (/dev/ttyUSB0: LCK..ttyUSB0, /dev/pts/3:
// LCK..pts_3). Links are followed first.
std::string LockFilePath(const std::string& lockDir, const std::string& devicePath);

// The process id in a lock file's content: ASCII decimal, blanks around it
// allowed (the usual "%10d\n"), or the old binary form of a 4-byte int
// (told apart by its zero bytes).
// 0 when there is none.
long ParseLockPid(const std::string& content);

enum class LockResult {
  kTaken,     // the lock file now holds this process's id
  kHeld,      // a living process holds it (`holder` tells which)
  kNotUsed    // no lock directory, or one this user cannot write: no lock
};
// Takes the lock file `path` for this process. A lock file whose process is
// gone (or that names none) is stale and replaced.
LockResult TakeLockFile(const std::string& path, long* holder);
// Removes `path` when it still holds this process's id.
void ReleaseLockFile(const std::string& path);
