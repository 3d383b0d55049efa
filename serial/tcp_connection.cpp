// The connection's logic is the same on every system; the few calls that
// differ between POSIX sockets and Winsock are the functions at the top.

#include "serial/tcp_connection.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The aliases let the shared code below compile against either socket API. INVALID_SOCKET cast to
// intptr_t is -1, so socket_ can use -1 for "no socket" on both systems.
typedef SOCKET Socket;
const Socket kNoSocket = INVALID_SOCKET;
typedef int AddressLength;

// The nearest errno value to a Winsock error.
int ErrnoOf(int error) {
  switch (error) {
    // These three must become EAGAIN, because WouldBlock looks only at errno and Send and Receive
    // turn that value into a plain 0.
    case WSAEWOULDBLOCK:
    case WSAEINPROGRESS:
    case WSAEALREADY:
      return EAGAIN;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAENETUNREACH:
    case WSAENETDOWN:
      return ENETUNREACH;
    case WSAEHOSTUNREACH:
      return EHOSTUNREACH;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
      return ECONNRESET;
    case WSAESHUTDOWN:
    case WSAENOTCONN:
      return EPIPE;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAEAFNOSUPPORT:
      return EAFNOSUPPORT;
    case WSAEMFILE:
      return EMFILE;
    case WSAENOBUFS:
      return ENOBUFS;
    default:
      return EIO;
  }
}

// Winsock reports through WSAGetLastError and leaves errno alone, so this has to run after a
// failed socket call before errno is read.
void NoteSocketError() { errno = ErrnoOf(WSAGetLastError()); }

// Winsock is started once per process and left running: the connections of
// a program come and go, and starting it costs nothing after the first time.
bool StartSockets() {
  static std::once_flag once;
  // Static because call_once runs the lambda a single time: later calls return the first outcome,
  // and a failed start is not tried again.
  static bool started = false;
  std::call_once(once, [] {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  if (!started) errno = ENETDOWN;
  return started;
}

void CloseSocketHandle(Socket s) { closesocket(s); }

bool MakeNonBlocking(Socket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

bool ConnectInProgress() {
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

// 1 ready, 0 not within waitMs, -1 error. A failed connect shows in the
// exception set on Winsock.
int WaitSocket(Socket s, bool forWrite, int waitMs) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  // The socket goes into both sets, so a refused connect ends the wait early instead of using up
  // waitMs. A result of 1 therefore means "something happened", and PollConnect asks ConnectError
  // what it was.
  FD_SET(s, &failed);
  timeval tv;
  // The wait is split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  tv.tv_sec = waitMs / 1000;
  tv.tv_usec = (waitMs % 1000) * 1000;
  const int n = select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &tv);
  if (n == SOCKET_ERROR) {
    NoteSocketError();
    return -1;
  }
  return n > 0 ? 1 : 0;
}

int SendFlags() { return 0; }

int PendingInput(Socket s) {
  u_long count = 0;
  if (ioctlsocket(s, FIONREAD, &count) != 0) {
    NoteSocketError();
    return -1;
  }
  return static_cast<int>(count);
}

const int kShutdownSend = SD_SEND;

#else
typedef int Socket;
const Socket kNoSocket = -1;
typedef socklen_t AddressLength;

// Empty because POSIX calls set errno themselves; the shared code can call it after any failure.
void NoteSocketError() {}

bool StartSockets() { return true; }

void CloseSocketHandle(Socket s) { close(s); }

bool MakeNonBlocking(Socket s) {
  // The flags are read first so that O_NONBLOCK is added to those already set. FD_CLOEXEC keeps
  // programs started through exec from inheriting the socket.
  const int flags = fcntl(s, F_GETFL);
  return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(s, F_SETFD, FD_CLOEXEC) == 0;
}

// A connect interrupted by a signal carries on in the background, so EINTR is waited for just like
// EINPROGRESS.
bool ConnectInProgress() { return errno == EINPROGRESS || errno == EINTR; }

int WaitSocket(Socket s, bool forWrite, int waitMs) {
  pollfd p;
  p.fd = s;
  p.events = forWrite ? POLLOUT : POLLIN;
  p.revents = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const int n = poll(&p, 1, waitMs);
    if (n >= 0) return n > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
    // After a signal only the rest of the time is waited: with 200 ms asked for and 150 gone, poll
    // runs again with 50. Without this, repeated signals could stretch the wait without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
}

// A peer that went away must show as a failed send, not end the program.
int SendFlags() { return MSG_NOSIGNAL; }

int PendingInput(Socket s) {
  int count = 0;
  return ioctl(s, FIONREAD, &count) == 0 ? count : -1;
}

const int kShutdownSend = SHUT_WR;
#endif

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// The errno of a socket's failed connect; 0 when it connected.
int ConnectError(Socket s) {
  int error = 0;
  AddressLength size = sizeof error;
  // Reading SO_ERROR also clears it, so the result must be kept from this one call. Should the
  // query itself fail, the EIO fallback below keeps that from looking like 0, a successful
  // connect.
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
    NoteSocketError();
    return errno ? errno : EIO;
  }
#ifdef _WIN32
  return error ? ErrnoOf(error) : 0;
#else
  return error;
#endif
}

}  // namespace

// The resolver's addresses, copied out so that its own list can be freed. sockaddr_storage has
// room for IPv4 and IPv6 alike, and the order of entries is the order in which they are tried.
struct TcpConnection::Addresses {
  struct Entry {
    sockaddr_storage address;
    AddressLength length;
    int family;
  };
  std::vector<Entry> entries;
};

// Shared by the connection and its resolving thread, so that either may go
// first.
struct TcpConnection::Resolution {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool found = false;
  std::string message;
  Addresses addresses;
};

TcpConnection::TcpConnection() = default;

TcpConnection::~TcpConnection() { Close(); }

// A socket that is still connecting is not handed out: the result stays -1 until connected_ is
// set.
intptr_t TcpConnection::Handle() const { return connected_ ? socket_ : -1; }

bool TcpConnection::IsConnected() const { return connected_; }

// Works in any state and may be repeated, since socket_ is -1 after the first call. The address
// list is left alone, so Continue can go on to the next entry.
void TcpConnection::CloseSocket() {
  if (socket_ != -1) CloseSocketHandle(static_cast<Socket>(socket_));
  socket_ = -1;
  connecting_ = false;
  connected_ = false;
}

void TcpConnection::Close() {
  CloseSocket();
  // Gives up only this side's share. A lookup still running keeps its own and finishes into an
  // object nobody reads any more.
  resolution_.reset();
  addresses_.reset();
  nextAddress_ = 0;
}

// Starts the lookup and returns; 0 says only that it was started. An unknown host or a refused
// connection is reported later by Continue, which the caller repeats while it returns kPending.
int TcpConnection::Begin(const std::string& host, int port) {
  Close();
  hostNotFound_ = false;
  lastConnectErrno_ = 0;
  resolverMessage_.clear();
  if (!StartSockets()) return -1;
  resolution_ = std::make_shared<Resolution>();
  try {
    std::thread(Resolve, resolution_, host, port).detach();
  } catch (...) {
    // Without a thread the name is resolved here; numeric addresses, the
    // usual case, take no time.
    Resolve(resolution_, host, port);
  }
  return 0;
}

TcpConnection::Progress TcpConnection::Continue(int waitMs) {
  if (connected_) return kConnected;
  // One deadline covers the name lookup and all connect attempts of this call, so trying several
  // addresses does not multiply waitMs. Once it has passed, left() gives 0 and PollConnect merely
  // checks.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  auto left = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
    return ms > 0 ? static_cast<int>(ms) : 0;
  };
  if (!addresses_) {
    if (!resolution_) {
      errno = EBADF;
      return kFailed;
    }
    std::unique_lock<std::mutex> lock(resolution_->mutex);
    if (!resolution_->done.wait_until(lock, until, [&] { return resolution_->finished; }))
      return kPending;
    if (!resolution_->found) {
      hostNotFound_ = true;
      resolverMessage_ = resolution_->message;
      // The lock must go before the reset: if the resolving thread is already done, this is the
      // last share, and the reset destroys the mutex.
      lock.unlock();
      resolution_.reset();
      errno = ENOENT;
      return kFailed;
    }
    addresses_.reset(new Addresses(resolution_->addresses));
    lock.unlock();
    resolution_.reset();
    nextAddress_ = 0;
  }
  for (;;) {
    // When the list is used up, addresses_ and nextAddress_ stay as they are, so another call
    // fails again with the same errno until Begin starts over.
    if (!connecting_ && !ConnectNext()) {
      errno = lastConnectErrno_ ? lastConnectErrno_ : errno;
      return kFailed;
    }
    const int state = PollConnect(left());
    if (state > 0) return kConnected;
    if (state == 0) return kPending;
    // This address failed: the next one is tried at once.
    lastConnectErrno_ = errno;
    // Clears connecting_, which makes the loop call ConnectNext again. With two entries and the
    // first refused, nextAddress_ is already 1, so the second is tried within the same call.
    CloseSocket();
  }
}

// Starts a connect to the next usable address. True means connected or under way, which
// PollConnect tells apart; false means no address is left.
bool TcpConnection::ConnectNext() {
  while (addresses_ && nextAddress_ < addresses_->entries.size()) {
    // The index moves on before the attempt, so an address that fails at any step below is not
    // tried twice.
    const Addresses::Entry& entry = addresses_->entries[nextAddress_++];
    const Socket s = socket(entry.family, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) {
      NoteSocketError();
      lastConnectErrno_ = errno;
      continue;
    }
    if (!MakeNonBlocking(s)) {
      NoteSocketError();
      lastConnectErrno_ = errno;
      CloseSocketHandle(s);
      continue;
    }
    // Small writes (commands, a byte typed) go out at once.
    int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    socket_ = static_cast<intptr_t>(s);
    connecting_ = true;
    if (connect(s, reinterpret_cast<const sockaddr*>(&entry.address), entry.length) == 0) {
      connecting_ = false;
      connected_ = true;
      return true;
    }
    if (ConnectInProgress()) return true;
    NoteSocketError();
    lastConnectErrno_ = errno;
    CloseSocket();
  }
  if (lastConnectErrno_) errno = lastConnectErrno_;
  return false;
}

int TcpConnection::PollConnect(int waitMs) {
  if (connected_) return 1;
  const Socket s = static_cast<Socket>(socket_);
  const int ready = WaitSocket(s, true, waitMs);
  if (ready < 0) return -1;
  if (ready == 0) return 0;
  // Ready does not yet mean connected, as a failed connect ends the wait too; the socket's pending
  // error decides.
  const int error = ConnectError(s);
  if (error != 0) {
    errno = error;
    return -1;
  }
  connecting_ = false;
  connected_ = true;
  return 1;
}

// Returns how many bytes the system took, which may be fewer than len, or 0 when its buffer is
// full; the caller keeps the rest and can use WaitWritable. An error leaves connected_ set, so
// closing is up to the caller.
int TcpConnection::Send(const char* buf, size_t len) {
  if (!connected_) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const int n = send(static_cast<Socket>(socket_), buf, static_cast<int>(len), SendFlags());
    if (n >= 0) return n;
    NoteSocketError();
    if (errno == EINTR) continue;
    if (WouldBlock()) return 0;
    return -1;
  }
}

int TcpConnection::Receive(char* buf, size_t len) {
  if (!connected_) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const int n = recv(static_cast<Socket>(socket_), buf, static_cast<int>(len), 0);
    if (n > 0) return n;
    if (n == 0) {
      // recv returns 0 when the peer has ended its side. That is reported as an error because 0
      // from this method means "nothing there yet".
      errno = ECONNRESET;
      return -1;
    }
    NoteSocketError();
    if (errno == EINTR) continue;
    if (WouldBlock()) return 0;
    return -1;
  }
}

// An ended connection counts as readable too; the Receive that follows reports it.
int TcpConnection::WaitReadable(int waitMs) {
  if (!connected_) {
    errno = EBADF;
    return -1;
  }
  return WaitSocket(static_cast<Socket>(socket_), false, waitMs);
}

int TcpConnection::WaitWritable(int waitMs) {
  if (!connected_) {
    errno = EBADF;
    return -1;
  }
  return WaitSocket(static_cast<Socket>(socket_), true, waitMs);
}

int TcpConnection::Available() {
  if (!connected_) {
    errno = EBADF;
    return -1;
  }
  return PendingInput(static_cast<Socket>(socket_));
}

// Ends only the sending direction: the peer sees the end of the stream, while Receive still works.
// connected_ stays true, and a later Send fails with EPIPE.
void TcpConnection::ShutdownSend() {
  if (connected_) shutdown(static_cast<Socket>(socket_), kShutdownSend);
}

// Runs on the detached thread, or in Begin when no thread could be started. The arguments are its
// own copies, so it touches nothing of the connection, which may be gone by then.
void TcpConnection::Resolve(std::shared_ptr<Resolution> r, std::string host, int port) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // The service is passed as digits, so no service name has to be looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  Addresses found;
  for (addrinfo* a = list; error == 0 && a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Addresses::Entry entry;
    std::memset(&entry.address, 0, sizeof entry.address);
    std::memcpy(&entry.address, a->ai_addr, a->ai_addrlen);
    entry.length = static_cast<AddressLength>(a->ai_addrlen);
    entry.family = a->ai_family;
    found.entries.push_back(entry);
  }
  if (list) freeaddrinfo(list);
  // Taken only now, after the slow lookup, so that Continue can check finished without being held
  // up past its deadline.
  std::lock_guard<std::mutex> lock(r->mutex);
  // A lookup that succeeds without a usable address also counts as not found, and then message
  // stays empty.
  r->found = error == 0 && !found.entries.empty();
#ifdef _WIN32
  if (error != 0) r->message = gai_strerrorA(error);
#else
  if (error != 0) r->message = gai_strerror(error);
#endif
  r->addresses = found;
  r->finished = true;
  r->done.notify_all();
}
