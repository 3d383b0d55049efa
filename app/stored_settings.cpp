#include "app/stored_settings.h"

#include <cerrno>
#include <string>

#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

#ifdef __WINDOWS__
#include <wx/msw/regconf.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/fileconf.h>
#endif

#include "app/app_context.h"
#include "base/name_template.h"
#include "settings/user_folders.h"

namespace {

const char kPort[] = "/connection/port";
const char kOlderModel[] = "/connection/olderModel";
const char kRawCapture[] = "/connection/rawCapture";
const char kRawCaptureFile[] = "/connection/rawCaptureFile";
const char kOpenAtStart[] = "/connection/openAtStart";
const char kAutoSave[] = "/pictures/autoSave";
const char kFolder[] = "/pictures/folder";
const char kTemplate[] = "/pictures/template";
const char kFormat[] = "/pictures/format";
const char kKeepAtMost[] = "/pictures/keepAtMost";
const char kStartZoom[] = "/pictures/startZoom";
const char kSaveAsFolder[] = "/pictures/saveAsFolder";
const char kWindowX[] = "/window/x";
const char kWindowY[] = "/window/y";
const char kWindowWidth[] = "/window/width";
const char kWindowHeight[] = "/window/height";
const char kWindowMaximised[] = "/window/maximised";

const char* const kFormatNames[] = {"png", "bmp", "jpeg"};

// A window narrower or lower than this, or farther out than kFarthest, is
// no place a user left it.
constexpr long kSmallestSide = 100;
constexpr long kLargestSide = 100000;
constexpr long kFarthest = 100000;

// The entries of one configuration, read one by one; an entry that is there
// but cannot be used is noted by its name.
class EntryReader {
 public:
  explicit EntryReader(wxConfigBase& config) : config_(config) {}

  // The entry's text; false when it is missing (or not text: noted).
  bool Text(const char* key, wxString* text) {
    if (!config_.HasEntry(key)) return false;
    if (config_.Read(key, text)) return true;
    Wrong(key);
    return false;
  }
  bool Flag(const char* key, bool* value) {
    wxString text;
    if (!Text(key, &text)) return false;
    if (text != "0" && text != "1") return Wrong(key);
    *value = text == "1";
    return true;
  }
  bool Number(const char* key, long lowest, long highest, long* value) {
    wxString text;
    if (!Text(key, &text)) return false;
    long v = 0;
    if (!text.ToLong(&v) || v < lowest || v > highest) return Wrong(key);
    *value = v;
    return true;
  }
  // One of `names`: its index.
  template <size_t N>
  bool Choice(const char* key, const char* const (&names)[N], size_t* index) {
    wxString text;
    if (!Text(key, &text)) return false;
    for (size_t i = 0; i < N; ++i) {
      if (text == names[i]) {
        *index = i;
        return true;
      }
    }
    return Wrong(key);
  }
  bool Wrong(const char* key) {
    wrong_.push_back(wxString(key).Mid(1));
    return false;
  }
  std::vector<wxString> TakeWrong() { return std::move(wrong_); }

 private:
  wxConfigBase& config_;
  std::vector<wxString> wrong_;
};

// Counts what the configuration parser complains about (lines it skips),
// instead of showing it.
class CountingLog : public wxLog {
 public:
  int complaints = 0;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Warning) ++complaints;
  }
};

#ifndef __WINDOWS__

// Bytes of a settings file beyond this are no settings file.
constexpr size_t kLargestFile = 1 << 20;

// Reads the file at `path` whole. False when it cannot be read (or is far
// too large); a file that is not there gives true with *missing set.
bool ReadWholeFile(const std::string& path, std::string* bytes, bool* missing) {
  *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    return *missing;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[8192];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(n));
    ok = bytes->size() <= kLargestFile;
  }
  close(fd);
  return ok;
}

// Writes `bytes` to a new file beside `path`, flushes it to the disk and
// renames it over `path`: whoever reads `path` finds the old file whole or
// the new one whole. The folder is made when missing.
bool ReplaceFile(const wxString& path, const std::string& bytes, wxString* error) {
  const wxFileName name(path);
  const wxString folder = name.GetPath();
  if (!wxFileName::DirExists(folder)) {
    wxLogNull quiet;  // the reason is told below
    if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) {
      *error = wxString::Format(_("The folder %s cannot be made."), folder);
      return false;
    }
  }
  const std::string target(path.fn_str());
  std::string temporary = target + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = wxSysErrorMsgStr(static_cast<unsigned long>(errno));
    return false;
  }
  int code = 0;
  for (size_t at = 0; at < bytes.size() && code == 0;) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n > 0)
      at += static_cast<size_t>(n);
    else if (errno != EINTR)
      code = errno;
  }
  if (code == 0 && fsync(fd) != 0) code = errno;
  if (close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && rename(temporary.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    unlink(temporary.c_str());
    *error = wxSysErrorMsgStr(static_cast<unsigned long>(code));
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = open(std::string(folder.fn_str()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::unique_ptr<wxFileConfig> ConfigFromBytes(const std::string& bytes) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return std::make_unique<wxFileConfig>(in, wxConvUTF8);
}

#endif

}  // namespace

#ifdef __WINDOWS__

StoredSettings::StoredSettings() : where_("HKEY_CURRENT_USER\\Software\\grabix") {}

std::unique_ptr<wxConfigBase> StoredSettings::OpenForReading(bool* unreadable) const {
  *unreadable = false;
  return std::make_unique<wxRegConfig>("grabix", wxEmptyString, wxEmptyString, wxEmptyString,
                                       wxCONFIG_USE_LOCAL_FILE);
}

#else

StoredSettings::StoredSettings() : StoredSettings(DefaultFilePath()) {}

StoredSettings::StoredSettings(const wxString& path) : where_(path) {}

wxString StoredSettings::DefaultFilePath() { return UserConfigFolder() + "/grabix/settings.ini"; }

std::unique_ptr<wxConfigBase> StoredSettings::OpenForReading(bool* unreadable) const {
  std::string bytes;
  bool missing = false;
  *unreadable = !ReadWholeFile(std::string(where_.fn_str()), &bytes, &missing);
  if (*unreadable) return nullptr;
  // Binary data, or text that is not UTF-8: nothing in it is to be trusted.
  if (bytes.find('\0') != std::string::npos ||
      (!bytes.empty() && wxString::FromUTF8(bytes.data(), bytes.size()).empty())) {
    *unreadable = true;
    return nullptr;
  }
  CountingLog counter;
  wxLog* const previous = wxLog::SetActiveTarget(&counter);
  std::unique_ptr<wxFileConfig> config = ConfigFromBytes(bytes);
  wxLog::SetActiveTarget(previous);
  // Lines the parser skipped: which settings the file meant to hold is
  // anybody's guess, so none of it is used.
  *unreadable = counter.complaints > 0;
  if (*unreadable) return nullptr;
  return config;
}

#endif

void StoredSettings::TakeDialogChoices(const ConnectionSettings& connection,
                                       const PictureSettings& pictures, AppContext& context) {
  const ConnectionSettings& c = context.connection;
  const PictureSettings& p = context.pictures;
  CommandLineGiven& given = context.given;
  if (c.portName != connection.portName) given.port = false;
  if (c.rawCapture != connection.rawCapture || c.rawCapturePath != connection.rawCapturePath)
    given.rawCapture = false;
  if (c.openAtStart != connection.openAtStart) given.connectAtStart = false;
  if (p.autoSave != pictures.autoSave || p.folder != pictures.folder) given.autoSaveFolder = false;
  if (p.nameTemplate != pictures.nameTemplate) given.nameTemplate = false;
  if (p.keepAtMost != pictures.keepAtMost) given.keepAtMost = false;
}

void StoredSettings::TakeGiven(const CommandLineGiven& given, const StoredValues& from,
                               StoredValues& to) {
  if (given.port) {
    to.connection.portName = from.connection.portName;
    to.connection.portChosen = from.connection.portChosen;
  }
  if (given.rawCapture) {
    to.connection.rawCapture = from.connection.rawCapture;
    to.connection.rawCapturePath = from.connection.rawCapturePath;
  }
  if (given.connectAtStart) to.connection.openAtStart = from.connection.openAtStart;
  if (given.autoSaveFolder) {
    to.pictures.autoSave = from.pictures.autoSave;
    to.pictures.folder = from.pictures.folder;
  }
  if (given.nameTemplate) to.pictures.nameTemplate = from.pictures.nameTemplate;
  if (given.keepAtMost) to.pictures.keepAtMost = from.pictures.keepAtMost;
}

void StoredSettings::Give(const StoredValues& values, AppContext& context) {
  ConnectionSettings& c = context.connection;
  // The baud rate is the model's; Open sets it.
  const int32_t baudRate = c.baudRate;
  c = values.connection;
  c.baudRate = baudRate;
  context.pictures = values.pictures;
  context.picturesStartFitted = values.picturesStartFitted;
  context.saveAsFolder = values.saveAsFolder;
  context.frameRect = values.frameRect;
  context.frameMaximised = values.frameMaximised;
}

StoredValues StoredSettings::Take(const AppContext& context) {
  StoredValues values;
  values.connection = context.connection;
  values.pictures = context.pictures;
  values.picturesStartFitted = context.picturesStartFitted;
  values.saveAsFolder = context.saveAsFolder;
  values.frameRect = context.frameRect;
  values.frameMaximised = context.frameMaximised;
  return values;
}

std::vector<wxString> StoredSettings::Read(wxConfigBase& config, StoredValues& values) {
  config.SetExpandEnvVars(false);  // a '$' in a name is the name's own
  EntryReader entry(config);
  ConnectionSettings& c = values.connection;
  PictureSettings& p = values.pictures;

  wxString text;
  if (entry.Text(kPort, &text)) {
    if (text.empty()) {
      entry.Wrong(kPort);
    } else {
      c.portName = text;
      c.portChosen = true;
    }
  }
  entry.Flag(kOlderModel, &c.olderModel);
  entry.Flag(kRawCapture, &c.rawCapture);
  entry.Text(kRawCaptureFile, &c.rawCapturePath);
  if (c.rawCapturePath.empty()) c.rawCapture = false;
  entry.Flag(kOpenAtStart, &c.openAtStart);

  entry.Flag(kAutoSave, &p.autoSave);
  entry.Text(kFolder, &p.folder);
  if (entry.Text(kTemplate, &text)) {
    if (text.empty() || !UnknownNameField(std::string(text.utf8_str())).empty())
      entry.Wrong(kTemplate);
    else
      p.nameTemplate = text;
  }
  size_t format = 0;
  if (entry.Choice(kFormat, kFormatNames, &format))
    p.format = static_cast<PictureFileFormat>(format);
  long keep = 0;
  if (entry.Number(kKeepAtMost, 0, kKeepAtMostHighest, &keep))
    p.keepAtMost = static_cast<int32_t>(keep);
  static const char* const kZooms[] = {"fit", "actual"};
  size_t zoom = 0;
  if (entry.Choice(kStartZoom, kZooms, &zoom)) values.picturesStartFitted = zoom == 0;
  entry.Text(kSaveAsFolder, &values.saveAsFolder);

  long x = 0, y = 0, width = 0, height = 0;
  const bool hasX = entry.Number(kWindowX, -kFarthest, kFarthest, &x);
  const bool hasY = entry.Number(kWindowY, -kFarthest, kFarthest, &y);
  const bool hasWidth = entry.Number(kWindowWidth, kSmallestSide, kLargestSide, &width);
  const bool hasHeight = entry.Number(kWindowHeight, kSmallestSide, kLargestSide, &height);
  if (hasX && hasY && hasWidth && hasHeight) values.frameRect = wxRect(x, y, width, height);
  entry.Flag(kWindowMaximised, &values.frameMaximised);
  return entry.TakeWrong();
}

void StoredSettings::Write(wxConfigBase& config, const StoredValues& values) {
  config.SetExpandEnvVars(false);
  const ConnectionSettings& c = values.connection;
  const PictureSettings& p = values.pictures;
  // The built-in default port is not a choice: the next run keeps finding
  // its own default.
  if (c.portChosen && !c.portName.empty()) config.Write(kPort, c.portName);
  config.Write(kOlderModel, c.olderModel ? "1" : "0");
  config.Write(kRawCapture, c.rawCapture ? "1" : "0");
  config.Write(kRawCaptureFile, c.rawCapturePath);
  config.Write(kOpenAtStart, c.openAtStart ? "1" : "0");
  config.Write(kAutoSave, p.autoSave ? "1" : "0");
  config.Write(kFolder, p.folder);
  config.Write(kTemplate, p.nameTemplate);
  config.Write(kFormat, kFormatNames[static_cast<int>(p.format)]);
  if (p.keepAtMost)
    config.Write(kKeepAtMost, wxString::Format("%ld", static_cast<long>(*p.keepAtMost)));
  config.Write(kStartZoom, values.picturesStartFitted ? "fit" : "actual");
  config.Write(kSaveAsFolder, values.saveAsFolder);
  if (values.frameRect) {
    const wxRect& r = *values.frameRect;
    config.Write(kWindowX, wxString::Format("%d", r.x));
    config.Write(kWindowY, wxString::Format("%d", r.y));
    config.Write(kWindowWidth, wxString::Format("%d", r.width));
    config.Write(kWindowHeight, wxString::Format("%d", r.height));
  }
  config.Write(kWindowMaximised, values.frameMaximised ? "1" : "0");
}

wxString StoredSettings::Load(AppContext& context) {
  // Entries that are missing or cannot be used give the program's defaults.
  loaded_ = StoredValues();
  loaded_.pictures.nameTemplate = kDefaultNameTemplate;
  const CommandLineGiven& given = context.given;

  bool unreadable = false;
  std::vector<wxString> wrong;
  // What goes wrong is told once, below (the reading counts the parser's
  // complaints instead of showing them).
  if (std::unique_ptr<wxConfigBase> config = OpenForReading(&unreadable)) {
    wxLogNull quiet;
    wrong = Read(*config, loaded_);
  }

  // The command line's values stay for this run.
  StoredValues run = loaded_;
  TakeGiven(given, Take(context), run);
  Give(run, context);

  if (unreadable)
    return wxString::Format(_("The stored settings in %s could not be read: defaults are used."),
                            where_);
  if (!wrong.empty()) {
    wxString names;
    for (const wxString& name : wrong) names += (names.empty() ? "" : ", ") + name;
    return wxString::Format(
        _("Some stored settings in %s could not be used (%s): defaults are used for them."), where_,
        names);
  }
  return wxString();
}

bool StoredSettings::Save(const AppContext& context, wxString* error) {
  // What the command line gave is kept as it was read.
  StoredValues values = Take(context);
  TakeGiven(context.given, loaded_, values);

  wxLogNull quiet;  // the caller tells the reason
#ifdef __WINDOWS__
  wxRegConfig config("grabix", wxEmptyString, wxEmptyString, wxEmptyString,
                     wxCONFIG_USE_LOCAL_FILE);
  config.DeleteAll();
  Write(config, values);
  if (!config.Flush()) {
    *error = _("The registry cannot be written.");
    return false;
  }
  return true;
#else
  wxMemoryInputStream empty("", 0);
  wxFileConfig config(empty, wxConvUTF8);
  Write(config, values);
  wxMemoryOutputStream out;
  config.Save(out, wxConvUTF8);  // into memory: nothing to fail
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return ReplaceFile(where_, bytes, error);
#endif
}
