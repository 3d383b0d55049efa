#pragma once

// The far ends of network port tests, all on 127.0.0.1: Debian's ser2net as
// scripts/ser2net-fetch.sh unpacked it (never installed) in front of
// pseudo-terminals the test holds, pyserial's RFC 2217 server, a listener
// that never answers, and free port numbers. POSIX only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/child_program.h"
#include "tests/common/pty.h"
#include "tests/common/test_files.h"

namespace netpeers {

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
inline int FreeTcpPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A socket listening on 127.0.0.1 at a port the system picks (*port; -1 when
// none could be had), with room for `backlog` connections. The caller closes it.
inline int LoopbackListener(int backlog, int* port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  *port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(s, backlog) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    *port = ntohs(a.sin_port);
  return s;
}

// A COM-port subnegotiation (IAC SB 44 `body` IAC SE), as a server or a
// client sends it.
inline std::string ComPortCommand(std::initializer_list<int> body) {
  std::string s = "\xff\xfa\x2c";
  for (int v : body) s += static_cast<char>(v);
  return s + "\xff\xf0";
}

// True when something listens on 127.0.0.1:port, read from the kernel's
// table so that no connection is made.
inline bool IsListening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string slot, local, remote, state;
    words >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;
  }
  return false;
}

inline bool WaitListening(int port, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!IsListening(port)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Takes connections into its backlog (the system completes them) and never
// reads or writes: a server that does not answer.
class SilentListener {
 public:
  SilentListener() { fd_ = LoopbackListener(8, &port_); }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// An RFC 2217 server that offers the COM-port option as ser2net does and,
// once the last of the port's settings came, answers with `answers`; it keeps
// the connection until the client ends it. Finish gives what the client sent
// after its settings, once the client has gone.
class ScriptedRfc2217Server {
 public:
  explicit ScriptedRfc2217Server(std::string answers) : answers_(std::move(answers)) {
    listener_ = LoopbackListener(1, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedRfc2217Server() {
    shutdown(listener_, SHUT_RDWR);  // no client came: accept gives up
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  std::string Finish() {
    if (thread_.joinable()) thread_.join();
    return afterSettings_;
  }

 private:
  void Serve() {
    const int s = accept(listener_, nullptr, nullptr);
    if (s < 0) return;
    const std::string offer("\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x2c", 15);
    send(s, offer.data(), offer.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    ssize_t n;
    // The handshake is the setting the port asks for last.
    const std::string last = ComPortCommand({5, 3});
    while (got.find(last) == std::string::npos && (n = recv(s, buf, sizeof buf, 0)) > 0)
      got.append(buf, static_cast<size_t>(n));
    if (got.find(last) != std::string::npos)
      afterSettings_ = got.substr(got.find(last) + last.size());
    send(s, answers_.data(), answers_.size(), MSG_NOSIGNAL);
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) afterSettings_.append(buf, static_cast<size_t>(n));
    close(s);
  }

  std::string answers_;
  int listener_ = -1;
  int port_ = -1;
  std::string afterSettings_;
  std::thread thread_;
};

// One accepter of ser2net: RFC 2217 (telnet) or raw TCP, in front of a
// device path, the line at ser2net's own default of 9600 8N1 without
// handshake.
struct Accepter {
  bool rfc2217;
  int port;
  std::string device;
};

inline std::string Ser2netLauncher() {
  const char* dir = std::getenv("GRABIX_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/ser2net/ser2net";
}

// ser2net in the foreground with a configuration of the test's own.
class Ser2net {
 public:
  explicit Ser2net(std::vector<Accepter> accepters) : accepters_(std::move(accepters)) {
    char pattern[] = "/tmp/grabix-ser2net-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "";
    std::ofstream config(dir_ + "/ser2net.yaml");
    int n = 0;
    for (const Accepter& a : accepters_) {
      config << "connection: &c" << n++ << "\n"
             << "  accepter: " << (a.rfc2217 ? "telnet(rfc2217),tcp" : "tcp") << ",127.0.0.1,"
             << a.port << "\n"
             << "  connector: serialdev," << a.device << ",9600n81,local\n";
    }
    config.close();
    Start();
  }
  ~Ser2net() {
    Stop();
    if (!dir_.empty()) testfiles::CommandOutput("rm -rf '" + dir_ + "'");
  }

  // False when ser2net is not there or did not come up.
  bool Start() {
    Stop();
    child_.reset(new testprogram::ChildProgram(
        Ser2netLauncher(),
        {"ser2net", "-n", "-u", "-c", dir_ + "/ser2net.yaml", "-P", dir_ + "/ser2net.pid"}, {},
        dir_, dir_ + "/out.txt", dir_ + "/err.txt"));
    for (const Accepter& a : accepters_)
      if (!WaitListening(a.port, 5000)) return up_ = false;
    return up_ = true;
  }
  void Stop() {
    if (child_) child_->Terminate(3000);
    child_.reset();
    up_ = false;
  }
  // Ends it at once, as a crash or a pulled cable would.
  void Kill() {
    if (child_) kill(child_->pid(), SIGKILL);
    if (child_) child_->Wait(3000);
    child_.reset();
    up_ = false;
  }
  bool up() const { return up_; }
  std::string Err() const { return child_ ? child_->Err() : std::string(); }

 private:
  std::vector<Accepter> accepters_;
  std::string dir_;
  std::unique_ptr<testprogram::ChildProgram> child_;
  bool up_ = false;
};

// ser2net with an RFC 2217 and a raw accepter, each in front of a
// pseudo-terminal of its own, for a test fixture to derive from.
class Ser2netPair {
 protected:
  // False when the lines or ser2net did not come up (Err says why).
  bool StartServer() {
    if (!telnetLine_.ok() || !rawLine_.ok()) return false;
    telnetPort_ = FreeTcpPort();
    rawPort_ = FreeTcpPort();
    server_ = std::make_unique<Ser2net>(std::vector<Accepter>{
        {true, telnetPort_, telnetLine_.path()}, {false, rawPort_, rawLine_.path()}});
    return server_->up();
  }
  std::string ServerErr() const {
    return "ser2net did not start (scripts/ser2net-fetch.sh): " + (server_ ? server_->Err() : "");
  }
  std::string Telnet() const { return "rfc2217://127.0.0.1:" + std::to_string(telnetPort_); }
  std::string Raw() const { return "socket://127.0.0.1:" + std::to_string(rawPort_); }

  testpty::PtyPair telnetLine_{true};
  testpty::PtyPair rawLine_{true};
  int telnetPort_ = 0, rawPort_ = 0;
  std::unique_ptr<Ser2net> server_;
};

// pyserial's RFC 2217 server (tests/serial/rfc2217_peer.py) in front of a
// device path.
class PyserialServer {
 public:
  explicit PyserialServer(const std::string& device) {
    char pattern[] = "/tmp/grabix-rfc2217-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "";
    const char* source = std::getenv("GRABIX_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/serial/rfc2217_peer.py";
    child_.reset(new testprogram::ChildProgram("/usr/bin/python3", {"python3", script, device}, {},
                                               dir_, dir_ + "/out.txt", dir_ + "/err.txt"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      const std::string out = child_->Out();
      if (std::sscanf(out.c_str(), "PORT %d", &port_) == 1 && WaitListening(port_, 2000)) break;
      port_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~PyserialServer() {
    child_->Terminate(3000);
    testfiles::CommandOutput("rm -rf '" + dir_ + "'");
  }
  int port() const { return port_; }
  std::string Err() const { return child_->Err(); }

 private:
  std::string dir_;
  std::unique_ptr<testprogram::ChildProgram> child_;
  int port_ = -1;
};

}  // namespace netpeers
