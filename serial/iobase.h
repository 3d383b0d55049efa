#pragma once

// The abstract byte-stream device of the serial library, the request codes
// its Ioctl understands, the one-shot time-out timer and the millisecond
// sleep. Plain C++17, no toolkit.
//
// Result convention for every device operation: a negative int is a failure,
// 0 or a positive count is success. Nothing throws. After a failure errno
// tells which system condition caused it.

#include <atomic>
#include <cstddef>
#include <cstdint>

// Request codes for wxIOBase::Ioctl. Only the serial port answers them; a
// device that does not know a request answers -1.
enum {
  SER_REQ_SEND_BREAK = 0,          // arg ignored; result as SendBreak(0)
  SER_REQ_GET_ERROR_COUNTS = 256,  // arg: SerialErrorCounts*
  SER_REQ_GET_BREAK = 257,         // arg: int*, 1 if a break arrived since the last query
  SER_REQ_GET_FRAMING = 258,       // arg: int*, the same for framing errors
  SER_REQ_GET_OVERRUN = 259,       // arg: int*, the same for receive overruns
  SER_REQ_GET_PARITY = 260,        // arg: int*, the same for parity errors
  SER_REQ_GET_INPUT_COUNT = 261    // arg: int*, bytes waiting in the driver's input queue
};

// Line error counters of a port. They are reset by a successful Open and
// only grow.
struct SerialErrorCounts {
  int32_t breaks = 0;
  int32_t framingErrors = 0;
  int32_t overruns = 0;
  int32_t parityErrors = 0;
};

// A one-shot timer whose expiry runs on a thread of its own: it calls the
// callback (with a null argument), then sets *flag to 1. The flag is written
// atomically, so the owner may poll it from its thread without a lock (read it
// with __atomic_load_n or through wxIOBase::ReadAll/WriteAll).
class TimeoutTimer {
 public:
  typedef void* (*Callback)(void*);

  // A stopped timer. A delay of 0 is stored as 1 ms. flag and callback may be
  // null.
  TimeoutTimer(unsigned int delayMs, int* flag, Callback callback);
  // Stops the timer; an expiry that is running is waited for. Must not be
  // called from the timer's own callback.
  ~TimeoutTimer();

  TimeoutTimer(const TimeoutTimer&) = delete;
  TimeoutTimer& operator=(const TimeoutTimer&) = delete;

  // Schedules the expiry delayMs from now, cancelling a pending one first.
  // Returns 0. When no timer thread can be created the timer stays stopped
  // (timer id 0) and the flag is never raised.
  int Start();
  // Cancels a pending expiry (it will not run) and waits for one that has
  // already begun. Returns 0.
  int Stop();

  unsigned int GetDelayMs() const { return delayMs_; }
  // Identifier of the scheduled expiry; 0 while stopped (after Stop, after
  // the expiry has run, or before the first Start).
  unsigned long GetTimerId() const { return timerId_.load(); }

 private:
  struct Worker;
  void Fire(unsigned long id);
  void WorkerLoop();

  unsigned int delayMs_;
  int* flag_;
  Callback callback_;
  std::atomic<unsigned long> timerId_{0};
  Worker* worker_;
};

// Blocks the calling thread for ms milliseconds (monotonic clock, resumed
// after signal handlers). 0 or less returns at once.
void SleepMilliseconds(int ms);

// An abstract byte-stream device. The order of the virtual operations is
// fixed; derived devices append their own after these.
class wxIOBase {
 public:
  // Releases the device; 0, also when it was not open.
  virtual int Close() = 0;
  // Opens the named device. settings points to the device's own settings
  // record, copied into the device first; null keeps the settings it holds.
  // 0 on success, a negative code per device on failure.
  virtual int Open(const char* device, void* settings) = 0;
  virtual ~wxIOBase();
  // The concrete device type: "wxIOBase" here.
  virtual const char* GetTypeName();
  // Answers a request code (see above); -1 for a request the device does
  // not know. The base knows none.
  virtual int Ioctl(int request, void* arg);
  // Nonzero exactly while the device is open.
  virtual int IsOpen() = 0;
  // Never waits: copies up to len bytes that have already arrived into buf
  // and returns their number; 0 when nothing is waiting; -1 on a device error.
  virtual int Read(char* buf, size_t len) = 0;
  // Collects bytes until every character of endString has been seen in turn
  // (those bytes are not stored) or timeoutMs (0 or less: 1 ms) has passed.
  // Hands back through *result a new buffer holding exactly the collected
  // bytes, no terminating zero; release it with delete[]. Returns the count,
  // also after a time-out or a failing Read; -1 only when result is null.
  virtual int ReadUntil(char** result, const char* endString, long timeoutMs);
  // Writes the bytes; returns how many were written; -1 on a device error.
  virtual int Write(const char* buf, size_t len) = 0;

  // Reads until len bytes have arrived, Read fails or *timeoutFlag (if not
  // null) is greater than 0. nice sleeps 1 ms after each pass that moved
  // nothing; without it the loop spins. Returns the bytes read (0..len).
  int ReadAll(char* buf, size_t len, int* timeoutFlag, bool nice);
  // The same for writing; returns len after a complete write.
  int WriteAll(const char* buf, size_t len, int* timeoutFlag, bool nice);
};
