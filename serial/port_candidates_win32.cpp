// The port search's view of a Windows machine: the ports its serial drivers
// list in the registry.

#include <windows.h>

#include "serial/port_candidates.h"

namespace {

std::string Utf8(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
  return result;
}

// The port names of the values under SERIALCOMM (value data such as "COM12";
// the value names are the drivers' device names and of no use here).
std::vector<std::string> ListedPorts() {
  std::vector<std::string> ports;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return ports;  // no serial driver has started: no ports beyond COM1 to COM9
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = sizeof name / sizeof name[0];
    wchar_t data[256];
    DWORD dataBytes = sizeof data - sizeof data[0];  // room for a missing terminator
    DWORD type = 0;
    LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_MORE_DATA) continue;  // no port has a name that long
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    int length = static_cast<int>(dataBytes / sizeof data[0]);
    while (length > 0 && data[length - 1] == L'\0') --length;
    if (length > 0) ports.push_back(Utf8(data, length));
  }
  RegCloseKey(key);
  return ports;
}

}  // namespace

std::vector<std::string> DefaultPortCandidates(const std::string& portOption) {
  return BuildWindowsPortCandidates(ListedPorts(), portOption);
}

std::string DescribePort(const std::string&, const std::string&) {
  // The registry's port list names no adapters; the COM name is all there is.
  return std::string();
}
