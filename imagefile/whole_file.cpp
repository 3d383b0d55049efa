#include "imagefile/whole_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <wx/intl.h>
#include <wx/log.h>

namespace {

#ifdef _WIN32
constexpr wchar_t kSeparators[] = L"/\\";
wxString Displayable(const NativePath& path) { return wxString(path); }
#else
constexpr char kSeparators[] = "/";
wxString Displayable(const NativePath& path) { return wxString::FromUTF8(path.c_str()); }
#endif

wxString SystemError(int code) { return wxSysErrorMsgStr(static_cast<unsigned long>(code)); }

// The temporary file being written, for RemoveImageFileInProgress. A signal
// handler may read it at any moment, so it lives in storage that is never
// allocated or freed, and the flag says when the name in it is whole.
#ifdef _WIN32
using NativeChar = wchar_t;
constexpr size_t kInProgressCapacity = 32768;  // the longest name Windows allows
#else
using NativeChar = char;
constexpr size_t kInProgressCapacity = 4096 + 64;  // PATH_MAX and the temporary's suffix
#endif
NativeChar g_inProgress[kInProgressCapacity];
volatile std::sig_atomic_t g_inProgressSet = 0;

void SetInProgress(const NativePath& path) {
  g_inProgressSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.size() >= kInProgressCapacity) return;
  path.copy(g_inProgress, path.size());
  g_inProgress[path.size()] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_inProgressSet = 1;
}

void ClearInProgress() { g_inProgressSet = 0; }


// What is at the target path before the write.
struct Target {
  NativePath path;     // where the picture goes (a link's target when updating)
  bool exists = false;
  bool isDirectory = false;
  int mode = 0;        // permissions the file keeps (POSIX only)
};

// A new, empty file beside the target that only this writer uses: its
// descriptor, or -1 with errno set.
int CreateTemporary(const NativePath& target, NativePath* temporary);
// Flushes and closes `fd`; 0 or an errno value.
int FinishFile(int fd);
// Moves the temporary over the target in one step; 0 or an errno value.
int ReplaceWith(const NativePath& temporary, const NativePath& target);
void RemoveFile(const NativePath& path);

#ifdef _WIN32

Target Examine(const NativePath& path, bool) {
  Target t;
  t.path = path;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  t.exists = attributes != INVALID_FILE_ATTRIBUTES;
  t.isDirectory = t.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return t;
}

int CreateTemporary(const NativePath& target, NativePath* temporary) {
  const size_t slash = target.find_last_of(kSeparators);
  const NativePath directory = slash == NativePath::npos ? NativePath() : target.substr(0, slash + 1);
  const NativePath name = slash == NativePath::npos ? target : target.substr(slash + 1);
  // _O_EXCL makes a name that someone else took meanwhile fail; try others.
  const unsigned long seed = GetCurrentProcessId() ^ GetTickCount();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[16];
    swprintf(suffix, 16, L".%06lx", (seed + attempt * 7919u) & 0xffffffUL);
    *temporary = directory + L"." + name + suffix;
    const int fd = _wopen(temporary->c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY |
                                                  _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int FinishFile(int fd) {
  int code = _commit(fd) == 0 ? 0 : errno;
  if (_close(fd) != 0 && code == 0) code = errno;
  return code;
}

int ReplaceWith(const NativePath& temporary, const NativePath& target) {
  // rename() refuses an existing target on Windows; this replaces it, and
  // returns only once the move is on the disk.
  if (MoveFileExW(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

void RemoveFile(const NativePath& path) { _wunlink(path.c_str()); }

#else

Target Examine(const NativePath& path, bool update) {
  Target t;
  t.path = path;
  struct stat st;
  t.exists = (update ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0;
  t.isDirectory = t.exists && S_ISDIR(st.st_mode);
  if (t.exists && update) {
    t.mode = st.st_mode & 07777;
    // Replace the file a symbolic link names rather than the link itself.
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      t.path = resolved;
      free(resolved);
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    t.mode = 0666 & ~mask;
  }
  return t;
}

int CreateTemporary(const NativePath& target, NativePath* temporary) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  *temporary = directory + "." + name + ".XXXXXX";
  return mkostemp(temporary->data(), O_CLOEXEC);
}

int FinishFile(int fd) {
  int code = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && code == 0) code = errno;
  return code;
}

int ReplaceWith(const NativePath& temporary, const NativePath& target) {
  return rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const NativePath& path) { unlink(path.c_str()); }

#endif

uint32_t Crc32(const std::string& bytes, size_t from) {
  static const struct Table {
    uint32_t entry[256];
    Table() {
      for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        entry[n] = c;
      }
    }
  } table;
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i)
    c = table.entry[(c ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A chunk of `type` with `data`, length and CRC included.
std::string PngChunk(const char* type, const std::string& data) {
  std::string chunk;
  AppendBigEndian(chunk, static_cast<uint32_t>(data.size()));
  const size_t typeAt = chunk.size();
  chunk += type;
  chunk += data;
  AppendBigEndian(chunk, Crc32(chunk, typeAt));
  return chunk;
}

// `utf8` as Latin-1 in *latin1; false when it has characters beyond it (or
// is not UTF-8).
bool ToLatin1(const std::string& utf8, std::string* latin1) {
  latin1->clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    if (c < 0x80) {
      *latin1 += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<uint8_t>(utf8[i + 1]) & 0xC0) == 0x80) {
      *latin1 += static_cast<char>(((c & 0x03) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

#ifdef _WIN32
NativePath NativeFromBytes(const std::string& path) {
  return wxString::FromUTF8(path.c_str()).ToStdWstring();
}
NativePath NativeFromString(const wxString& path) { return path.ToStdWstring(); }
#else
NativePath NativeFromBytes(const std::string& path) { return path; }
NativePath NativeFromString(const wxString& path) { return std::string(path.fn_str()); }
#endif

wxString ExtensionOf(const NativePath& path) {
  const size_t slash = path.find_last_of(kSeparators);
  const size_t start = slash == NativePath::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == NativePath::npos || dot <= start) return wxString();
  return Displayable(path.substr(dot + 1)).Lower();
}

int WriteAllToFile(int fd, const char* data, size_t size) {
  while (size > 0) {
#ifdef _WIN32
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = _write(fd, data, chunk);
#else
    const ssize_t n = write(fd, data, size);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

bool WriteWholeFile(const NativePath& path, ExistingImageFile existing, const FileEncoder& encode,
                    wxString* error) {
  auto fail = [&](const wxString& why) {
    if (error) *error = why;
    return false;
  };

  const Target target = Examine(path, existing == ExistingImageFile::kUpdate);
  if (target.isDirectory) return fail(SystemError(EISDIR));

  NativePath temporary;
  const int fd = CreateTemporary(target.path, &temporary);
  if (fd < 0) return fail(SystemError(errno));
  SetInProgress(temporary);

  int writeErrno = 0;
#ifndef _WIN32
  // mkostemp creates the file for its owner only. A new file gets the usual
  // permissions, an updated one keeps its own.
  if (fchmod(fd, static_cast<mode_t>(target.mode)) != 0) writeErrno = errno;
#endif

  bool written = writeErrno == 0;
  if (written) {
    try {
      written = encode(fd, &writeErrno);
    } catch (const std::bad_alloc&) {
      // An encoder's buffers: the temporary still has to go.
      written = false;
      writeErrno = ENOMEM;
    }
  }
  const int finishErrno = FinishFile(fd);
  if (written && finishErrno != 0) {
    written = false;
    writeErrno = finishErrno;
  }
  if (!written) {
    RemoveFile(temporary);
    ClearInProgress();
    return fail(writeErrno != 0 ? SystemError(writeErrno) : _("The picture could not be encoded."));
  }
  const int moveErrno = ReplaceWith(temporary, target.path);
  if (moveErrno != 0) RemoveFile(temporary);
  ClearInProgress();
  if (moveErrno != 0) return fail(SystemError(moveErrno));
  return true;
}

std::string AddPngText(const std::string& png, const ImageFileText& text) {
  // Signature (8 bytes), then IHDR: length 13, type, data, CRC.
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
  if (png.size() < kHeaderEnd || png.compare(0, 8, kSignature, 8) != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return png;
  std::string chunks;
  for (const auto& [key, value] : text) {
    std::string keyword;
    if (key.empty() || !ToLatin1(key, &keyword) || keyword.size() > 79) continue;
    bool printable = true;
    for (char c : keyword) {
      const auto u = static_cast<uint8_t>(c);
      if (u < 0x20 || (u > 0x7E && u < 0xA1)) printable = false;
    }
    if (!printable || keyword.front() == ' ' || keyword.back() == ' ') continue;
    std::string latin1;
    if (ToLatin1(value, &latin1)) {
      chunks += PngChunk("tEXt", keyword + '\0' + latin1);
    } else {
      // Not compressed, no language, no translated keyword.
      chunks += PngChunk("iTXt", keyword + std::string("\0\0\0\0\0", 5) + value);
    }
  }
  return png.substr(0, kHeaderEnd) + chunks + png.substr(kHeaderEnd);
}

void RemoveImageFileInProgress() {
  if (g_inProgressSet == 0) return;
  std::atomic_signal_fence(std::memory_order_seq_cst);
#ifdef _WIN32
  _wunlink(g_inProgress);
#else
  unlink(g_inProgress);
#endif
  g_inProgressSet = 0;
}
