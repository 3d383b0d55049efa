/*
 * Finds out who else uses a serial device from the console list, from the descriptors of running
 * processes and from lock files. Devices are matched by resolved path or by device number, so
 * links and differently named nodes of one device are recognised. The lock file is the only record
 * of a lock: TakeLockFile creates it with this process's id inside, and ReleaseLockFile reads that
 * id back before it removes the file. ParseLockPid and IsAlive together decide whether an existing
 * lock still counts.
 */
#include "serial/port_access.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads at most the first 256 bytes. A file that cannot be opened gives the same empty string as
// an empty one, which ParseLockPid turns into 0, no owner.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::string text;
  char buf[256];
  in.read(buf, sizeof buf);
  text.assign(buf, static_cast<size_t>(in.gcount()));
  return text;
}

// A path that cannot be resolved comes back unchanged, so a missing device can still be compared
// and still gets a lock file name.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

// The character device `path` leads to.
bool CharDevice(const std::string& path, dev_t* rdev) {
  // stat follows links, which is what lets the entries of an fd directory be tested like device
  // paths.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  *rdev = st.st_rdev;
  return true;
}

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
// belongs to another user. The range check comes first because kill takes 0 and negative ids as
// process groups, and a larger value would not survive the cast.
bool IsAlive(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string ProcessName(long pid, const std::string& procDir) {
  std::string name = ReadSmallFile(procDir + "/" + std::to_string(pid) + "/comm");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  return name;
}

bool IsActiveConsole(const std::string& devicePath, const std::string& activeConsoles) {
  const std::string device = Canonical(devicePath);
  dev_t rdev = 0;
  const bool isChar = CharDevice(device, &rdev);
  std::istringstream names(activeConsoles);
  for (std::string name; names >> name;) {
    const std::string console = "/dev/" + name;
    if (Canonical(console) == device) return true;
    dev_t consoleDev = 0;
    // The device number catches a console reached through a second node whose resolved path
    // differs.
    if (isChar && CharDevice(console, &consoleDev) && consoleDev == rdev) return true;
  }
  return false;
}

std::vector<PortHolder> FindPortHolders(const std::string& devicePath, const std::string& procDir) {
  std::vector<PortHolder> holders;
  dev_t rdev = 0;
  if (!CharDevice(devicePath, &rdev)) return holders;
  const long self = static_cast<long>(getpid());
  DIR* proc = opendir(procDir.c_str());
  if (!proc) return holders;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only all-digit names are processes: "self" converts to 0, and "12ab" leaves end at 'a'.
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    const std::string fdDir = procDir + "/" + entry->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;  // gone meanwhile, or not ours to look at
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      dev_t held = 0;
      if (CharDevice(fdDir + "/" + fd->d_name, &held) && held == rdev) {
        holders.push_back(PortHolder{pid, ProcessName(pid, procDir)});
        // One matching descriptor is enough, so a process that opened the device several times is
        // listed once.
        break;
      }
    }
    closedir(fds);
  }
  closedir(proc);
  return holders;
}

std::string LockFilePath(const std::string& lockDir, const std::string& devicePath) {
  std::string device = Canonical(devicePath);
  if (device.compare(0, 5, "/dev/") == 0) {
    device.erase(0, 5);
  } else {
    // Outside /dev only the last component counts: /tmp/ports/a gives LCK..a.
    const size_t slash = device.find_last_of('/');
    if (slash != std::string::npos) device.erase(0, slash + 1);
  }
  for (char& c : device)
    if (c == '/') c = '_';
  return lockDir + "/LCK.." + device;
}

long ParseLockPid(const std::string& content) {
  size_t i = 0;
  while (i < content.size() && (content[i] == ' ' || content[i] == '\t')) ++i;
  if (i < content.size() && content[i] >= '0' && content[i] <= '9') {
    long pid = 0;
    // The bound stops the growth once the value reaches INT_MAX; IsAlive rejects whatever lies
    // above it.
    while (i < content.size() && content[i] >= '0' && content[i] <= '9' && pid < INT_MAX)
      pid = pid * 10 + (content[i++] - '0');
    return pid;
  }
  // The old binary form; a process id has zero high bytes, text has none.
  if (content.size() == 4 && content.find('\0') != std::string::npos) {
    // The four bytes are taken in the machine's own order: D2 04 00 00 is 1234 on a little-endian
    // system.
    int32_t pid = 0;
    std::memcpy(&pid, content.data(), 4);
    return pid > 0 ? pid : 0;
  }
  return 0;
}

LockResult TakeLockFile(const std::string& path, long* holder) {
  *holder = 0;
  const long self = static_cast<long>(getpid());
  // A round that removes a stale file has to create it again, and another process may get there
  // first. The next round then judges that new file afresh; after three rounds the caller goes on
  // without a lock.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_EXCL makes testing and creating one step, so of several processes trying at once only one
    // succeeds.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      char text[16];
      // The id is padded to ten places, so 1234 becomes six blanks, the digits and a newline;
      // ParseLockPid skips the blanks.
      const int n = std::snprintf(text, sizeof text, "%10ld\n", self);
      const bool written = write(fd, text, static_cast<size_t>(n)) == n;
      close(fd);
      if (written) return LockResult::kTaken;
      // A file with an incomplete id could name no process or a wrong one, so it must not stay.
      unlink(path.c_str());
      return LockResult::kNotUsed;
    }
    // Saved at once, since reading the lock file below may change errno.
    const int error = errno;
    if (error != EEXIST) {
      // No lock directory, or one we may not write: a lock file that is
      // there all the same is still honoured.
      const long pid = ParseLockPid(ReadSmallFile(path));
      if (pid != 0 && IsAlive(pid)) {
        *holder = pid;
        return LockResult::kHeld;
      }
      return LockResult::kNotUsed;
    }
    const long pid = ParseLockPid(ReadSmallFile(path));
    // This process's own id counts as alive too, so taking the same lock twice reports kHeld with
    // the caller's own id.
    if (pid != 0 && IsAlive(pid)) {
      *holder = pid;
      return LockResult::kHeld;
    }
    // Stale: its process is gone. Replace it.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return LockResult::kNotUsed;
  }
  return LockResult::kNotUsed;
}

void ReleaseLockFile(const std::string& path) {
  if (path.empty()) return;
  // The id is read again so that a lock another process has taken over meanwhile is left in place.
  if (ParseLockPid(ReadSmallFile(path)) == static_cast<long>(getpid())) unlink(path.c_str());
}
