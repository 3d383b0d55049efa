#pragma once

// What the serial port tests of every system share: line settings, the
// settings text, and bounded waiting and reading.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "serial/serialport.h"

inline SerialSettings Line(int baud, int parity = PARITY_NONE, int wordLength = 8,
                           int stopBits = 1, bool rtsCts = false, bool xonXoff = false) {
  SerialSettings s;
  s.baudRate = baud;
  s.parity = parity;
  s.wordLength = static_cast<uint8_t>(wordLength);
  s.stopBits = static_cast<uint8_t>(stopBits);
  s.rtsCts = rtsCts;
  s.xonXoff = xonXoff;
  return s;
}

// The instrument's usual line: 8N1, hardware handshake.
inline SerialSettings Instrument() { return Line(115200, PARITY_NONE, 8, 1, true); }

inline std::string SettingsText(wxSerialPort& port) {
  char buf[64];
  int n = port.GetSettingsString(buf, sizeof buf);
  return n < 0 ? std::string("<failed>") : std::string(buf, static_cast<size_t>(n));
}

// Polls `pred` every millisecond until it holds or `ms` passed.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 2000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - since)
                               .count());
}

// Reads from the port until `count` bytes came, Read failed or `ms` passed.
inline std::string ReadPort(wxSerialPort& port, size_t count, int ms = 2000) {
  std::string got;
  char buf[1024];
  WaitFor(
      [&] {
        int n = port.Read(buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        return got.size() >= count || n < 0;
      },
      ms);
  return got;
}
