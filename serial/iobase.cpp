/*
 * Builds complete transfers out of a device's Read and Write, which may move only part of the data
 * or nothing. Each loop repeats the virtual call until the work is done, the call fails or a
 * time-out flag rises above 0; a result of 0 means nothing moved yet and is retried. ReadUntil
 * runs a TimeoutTimer on a flag of its own, while ReadAll and WriteAll poll one the caller owns.
 * Those two report a failure or time-out only as a count below the requested length.
 */
#include "serial/iobase.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace {
const size_t kReadUntilStep = 512;

// The int results cannot report more than INT_MAX bytes, so no single call
// moves more.
size_t ClampLength(size_t len) {
  return len > static_cast<size_t>(INT_MAX) ? static_cast<size_t>(INT_MAX) : len;
}

// The timer's thread sets the flag while this thread polls it, hence the atomic load. A null flag
// never times out.
bool TimedOut(const int* timeoutFlag) {
  return timeoutFlag && __atomic_load_n(timeoutFlag, __ATOMIC_SEQ_CST) > 0;
}
}  // namespace

wxIOBase::~wxIOBase() {}

const char* wxIOBase::GetTypeName() { return "wxIOBase"; }

int wxIOBase::Ioctl(int, void*) {
  errno = EINVAL;
  return -1;
}

int wxIOBase::ReadUntil(char** result, const char* endString, long timeoutMs) {
  if (!result) {
    errno = EINVAL;
    return -1;
  }
  size_t capacity = kReadUntilStep;
  size_t count = 0;
  char* buffer = new (std::nothrow) char[capacity];
  if (!buffer) {
    *result = nullptr;
    errno = ENOMEM;
    return 0;
  }
  const char* match = endString ? endString : "";

  int timedOut = 0;
  unsigned int delay = timeoutMs <= 0 ? 1u
                       : static_cast<unsigned long>(timeoutMs) > UINT_MAX
                           ? UINT_MAX
                           : static_cast<unsigned int>(timeoutMs);
  TimeoutTimer timer(delay, &timedOut, nullptr);
  // An empty or null endString skips both timer and loop: the result is 0 with an empty buffer
  // that the caller still has to delete[].
  if (*match) timer.Start();

  while (*match && !TimedOut(&timedOut)) {
    char byte;
    // One byte per call, so that nothing behind the last matched character is taken from the
    // device.
    int got = Read(&byte, 1);
    if (got < 0) break;
    if (got == 0) {
      SleepMilliseconds(10);
      continue;
    }
    // With endString "OK" the input "xOyK" ends the loop with "xy" collected.
    if (byte == *match) {
      // The match never moves back: matched characters stay matched even
      // when other bytes come between them.
      ++match;
      continue;
    }
    if (count == capacity) {
      char* larger = new (std::nothrow) char[capacity + kReadUntilStep];
      if (!larger) {
        errno = ENOMEM;
        break;  // keep what was collected rather than lose it
      }
      std::memcpy(larger, buffer, count);
      delete[] buffer;
      buffer = larger;
      capacity += kReadUntilStep;
    }
    buffer[count++] = byte;
    // One more byte would no longer fit the int result.
    if (count == static_cast<size_t>(INT_MAX)) break;
  }
  timer.Stop();
  *result = buffer;
  return static_cast<int>(count);
}

int wxIOBase::ReadAll(char* buf, size_t len, int* timeoutFlag, bool nice) {
  len = ClampLength(len);
  size_t remaining = len;
  char* position = buf;
  while (remaining > 0) {
    if (TimedOut(timeoutFlag)) break;
    int got = Read(position, remaining);
    if (got < 0) break;
    if (got == 0) {
      if (nice) SleepMilliseconds(1);
      continue;
    }
    position += got;
    remaining -= static_cast<size_t>(got);
  }
  return static_cast<int>(len - remaining);
}

int wxIOBase::WriteAll(const char* buf, size_t len, int* timeoutFlag, bool nice) {
  len = ClampLength(len);
  size_t remaining = len;
  const char* position = buf;
  while (remaining > 0) {
    if (TimedOut(timeoutFlag)) break;
    int put = Write(position, remaining);
    if (put < 0) break;
    if (put == 0) {
      if (nice) SleepMilliseconds(1);
      continue;
    }
    position += put;
    remaining -= static_cast<size_t>(put);
  }
  return static_cast<int>(len - remaining);
}
