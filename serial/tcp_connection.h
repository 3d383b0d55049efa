#pragma once

// A TCP client connection that never blocks its caller for longer than the
// caller allows: the host name is resolved on a thread of its own, the
// connect runs in the background and every wait is bounded. POSIX sockets
// (tcp_connection_posix.cpp) or Winsock (tcp_connection_win32.cpp) behind one
// interface; errno carries the system's reason on both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TcpConnection {
 public:
  // Results of Continue.
  enum Progress { kFailed = -1, kConnected = 0, kPending = 1 };

  TcpConnection();
  // Closes the connection; a resolution still running finishes on its own.
  ~TcpConnection();

  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Starts resolving host (a name or a numeric IPv4/IPv6 address, without
  // brackets) and connecting to port. 0, or -1 with errno when not even
  // that can begin; a connection held before is closed first.
  int Begin(const std::string& host, int port);
  // Advances the connect, waiting at most waitMs (0: not at all) for it to
  // get further. kFailed leaves errno: ENOENT when the name is not known
  // (HostNotFound() is then true), ECONNREFUSED, ENETUNREACH, ... from the
  // last address tried.
  Progress Continue(int waitMs);

  bool IsConnected() const;
  // True when the last failure was the name, not a connect.
  bool HostNotFound() const { return hostNotFound_; }
  // The resolver's own words for a name it did not find; empty otherwise.
  const std::string& ResolverMessage() const { return resolverMessage_; }

  // Hands bytes to the system without waiting: the count taken (0 when the
  // send buffer is full), or -1 with errno; a connection the peer closed or
  // reset gives -1 with ECONNRESET or EPIPE.
  int Send(const char* buf, size_t len);
  // Takes bytes that have arrived without waiting: the count, 0 when none
  // wait, -1 with errno; the peer's end of the stream gives -1 with
  // ECONNRESET.
  int Receive(char* buf, size_t len);
  // Waits up to waitMs for input (or the peer's end) or for room to send:
  // 1 when ready, 0 after the time, -1 on an error.
  int WaitReadable(int waitMs);
  int WaitWritable(int waitMs);
  // Bytes waiting to be received, as the system counts them; -1 on an error.
  int Available();
  // Sends the end of the stream; received data may still be read.
  void ShutdownSend();
  void Close();

  // The connected socket as an int (the POSIX descriptor; Winsock's socket
  // number), -1 while none is connected.
  intptr_t Handle() const;

 private:
  struct Resolution;
  struct Addresses;
  // Runs on the resolving thread: fills r with host's addresses.
  static void Resolve(std::shared_ptr<Resolution> r, std::string host, int port);
  // Starts a non-blocking connect to the next address; false when none is
  // left or none could be started (errno).
  bool ConnectNext();
  // What the pending connect came to: 1 connected, 0 still going, -1 failed
  // (errno) after waiting up to waitMs.
  int PollConnect(int waitMs);
  void CloseSocket();

  std::shared_ptr<Resolution> resolution_;
  std::unique_ptr<Addresses> addresses_;
  size_t nextAddress_ = 0;
  intptr_t socket_ = -1;
  bool connecting_ = false;
  bool connected_ = false;
  bool hostNotFound_ = false;
  int lastConnectErrno_ = 0;
  std::string resolverMessage_;
};
