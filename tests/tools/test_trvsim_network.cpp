// trvsim through a serial device server: --port rfc2217:// and socket://
// names reach Debian's ser2net (fetched, never installed) on 127.0.0.1, in
// front of a pseudo-terminal whose master the test holds. What arrives
// there is the stream trvsim writes into a file, and trvdecode makes the
// three test screens of it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <termios.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/common/child_program.h"
#include "tests/common/pty.h"
#include "tests/serial/network_peers.h"
#include "tests/tools/tool_test_support.h"

namespace {

using testfiles::Quote;

class TrvsimNetwork : public tooltest::ToolTest {
 protected:
  TrvsimNetwork() : ToolTest("trvsim") {}
};

TEST_F(TrvsimNetwork, ScreensReachThePseudoTerminalBehindTheServer) {
  RequireBuilt(tooltest::TrvdecodePath());
  ASSERT_EQ(Shell(Quote(tooltest::TrvsimPath()) + " --bpp 1 --output ref.txt").status, 0);
  const std::string reference = tooltest::ReadFile(Path("ref.txt"));
  ASSERT_FALSE(reference.empty());

  testpty::PtyPair rfcPty(/*raw=*/true), rawPty(/*raw=*/true);
  ASSERT_TRUE(rfcPty.ok() && rawPty.ok());
  const int rfcPort = netpeers::FreeTcpPort();
  int rawPort = netpeers::FreeTcpPort();
  while (rawPort == rfcPort) rawPort = netpeers::FreeTcpPort();
  netpeers::Ser2net server({{true, rfcPort, rfcPty.path()}, {false, rawPort, rawPty.path()}});
  ASSERT_TRUE(server.up()) << server.Err();

  for (const bool rfc2217 : {true, false}) {
    SCOPED_TRACE(rfc2217 ? "rfc2217" : "socket");
    testpty::PtyPair& pty = rfc2217 ? rfcPty : rawPty;
    const std::string name = std::string(rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" +
                             std::to_string(rfc2217 ? rfcPort : rawPort);
    testprogram::ChildProgram sim(
        tooltest::TrvsimPath(),
        {"trvsim", "--port", name, "--baud", "115200", "--rtscts", "--bpp", "1", "--count", "1",
         "--interval", "0"},
        {"LC_ALL=C"}, Path(""), Path("sim.out"), Path("sim.err"));
    // The line while trvsim is connected: ser2net puts its own back when
    // the client goes. The rate and handshake trvsim asked for, against
    // ser2net's 9600 without handshake.
    bool lineSet = false;
    for (int i = 0; i < 500 && rfc2217 && !lineSet; ++i) {
      termios t{};
      lineSet = tcgetattr(pty.slave(), &t) == 0 && cfgetospeed(&t) == B115200 &&
                (t.c_cflag & CRTSCTS) != 0;
      if (!lineSet) usleep(10000);
    }
    EXPECT_EQ(lineSet, rfc2217) << "115200 with RTS/CTS through the server";
    const std::string got = pty.Receive(reference.size(), 20000);
    const int status = sim.Wait(15000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sim.Err();
    ASSERT_EQ(got.size(), reference.size()) << sim.Err();
    EXPECT_TRUE(got == reference) << "the stream changed on its way";
    const std::string capture = rfc2217 ? "rfc.txt" : "raw.txt";
    std::ofstream(Path(capture), std::ios::binary) << got;
    const tooltest::Result decoded =
        Shell(Quote(tooltest::TrvdecodePath()) + " -o " + Quote(Path(capture + ".d")) + " " +
              Quote(Path(capture)));
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    const std::vector<std::string> report = tooltest::Lines(decoded.out);
    ASSERT_EQ(report.size(), 3u) << decoded.out;
    for (const std::string& line : report)
      EXPECT_NE(line.find("1 bit per pixel"), std::string::npos) << line;
  }
}

// A refused connection and an unknown host end trvsim with their reason.
TEST_F(TrvsimNetwork, AServerThatCannotBeReachedIsReported) {
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"socket://127.0.0.1:" + std::to_string(netpeers::FreeTcpPort()), "connection refused (no server listens on that port)"},
      {"rfc2217://grabix-no-such-host.invalid:2000", "host not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tooltest::Result r = Shell(Quote(tooltest::TrvsimPath()) + " --port " + c.name);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace
