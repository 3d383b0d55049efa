// The Telnet engine byte for byte: what it sends, what it takes out of the
// server's stream and what it makes of the answers. Every stream case runs
// whole, one byte at a time and at seeded random split points; the results
// must be the same.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "serial/telnet_engine.h"
#include "tests/common/dump_frames.h"

namespace {

using E = TelnetEngine;

// Each value is narrowed to one char, and the string grows by appending, so zero bytes count
// towards its length like others.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::string Cmd(int verb, int option) { return Bytes({255, verb, option}); }
// Frames the body as 255 250 44 ... 255 240 but doesn't escape it: a 255 inside must be passed
// twice, so ComPort({107, 255, 255}) carries the single value 0xFF.
std::string ComPort(std::initializer_list<int> body) {
  std::string s = Bytes({255, 250, 44});
  for (int v : body) s += static_cast<char>(v);
  return s + Bytes({255, 240});
}

std::string Hex(const std::string& s) { return dumpframes::Hex(s, true); }

// An engine after Start, its opening requests taken, optionally with the
// server's agreement to binary both ways.
E Started(bool binary) {
  E engine(true);
  engine.Start();
  std::string out, data;
  // Emptying the output here keeps the opening requests out of the replies that a test compares
  // later.
  engine.TakeOutput(&out);
  if (binary) {
    // DO 0 answers our WILL 0 and WILL 0 answers our DO 0, which settles both directions.
    const std::string agree = Cmd(E::kDo, 0) + Cmd(E::kWill, 0);
    engine.Receive(reinterpret_cast<const uint8_t*>(agree.data()), agree.size(), &data);
    engine.TakeOutput(&out);
  }
  return engine;
}

struct Fed {
  std::string data;
  std::string replies;
};

// Feeds `stream` in pieces whose ends are at `cuts`.
Fed Feed(E engine, const std::string& stream, const std::vector<size_t>& cuts) {
  Fed fed;
  size_t at = 0;
  // The cuts must ascend and stay within the stream. The added end delivers the last piece: five
  // bytes with cuts 1 and 3 arrive as pieces of 1, 2 and 2, and without cuts as one piece of 5.
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t end : ends) {
    // Each piece gets the same string, so the comparison relies on Receive appending to what
    // earlier pieces left there.
    engine.Receive(reinterpret_cast<const uint8_t*>(stream.data()) + at, end - at, &fed.data);
    at = end;
  }
  // Replies are taken once after the last piece, so their content and order are compared, not the
  // moment each became ready.
  engine.TakeOutput(&fed.replies);
  return fed;
}

TEST(TelnetEngine, OpeningRequestsAnnounceTheComPortOption) {
  E engine(true);
  engine.Start();
  std::string out;
  engine.TakeOutput(&out);
  EXPECT_EQ(Hex(Cmd(E::kWill, 0) + Cmd(E::kDo, 0) + Cmd(E::kWill, 3) + Cmd(E::kDo, 3) +
                Cmd(E::kWill, 44)),
            Hex(out));
  E plain(false);
  plain.Start();
  out.clear();
  plain.TakeOutput(&out);
  EXPECT_EQ(std::string::npos, out.find(Cmd(E::kWill, 44)));
}

// The expected data and replies apply to the unsplit run; the split runs are compared with that
// run instead. The fields are std::string because the streams contain zero bytes.
struct StreamCase {
  const char* name;
  bool binary;  // the server agreed to binary both ways before
  std::string stream;
  std::string data;
  std::string replies;
};

std::vector<StreamCase> StreamCases() {
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
  }();
  // Only 255 needs doubling, so 257 bytes go in and 256 must come out. The cast matters where char
  // is signed: there the byte reads as -1 and would not equal 255.
  std::string allDoubled;
  for (char c : all) {
    allDoubled += c;
    if (static_cast<uint8_t>(c) == 255) allDoubled += c;
  }
  // Replies are due only when a request changes something or must be declined. In the ser2net case
  // WILL 3, DO 0 and DO 44 answer our own requests and stay unanswered, WILL 1 is declined with
  // DONT 1, and DONT 1 asks for what already holds. In the last case WILL 0 repeats an agreement
  // and DO 3 answers our WILL 3, so just the two switch-offs get replies. In text mode a NUL is
  // dropped only directly after CR: 13 0 becomes 13, while 13 10 0 stays whole.
  return {
      {"doubled 0xFF is one data byte", true, Bytes({1, 255, 255, 2, 255, 255, 255, 255}),
       Bytes({1, 255, 2, 255, 255}), ""},
      {"every byte value", true, allDoubled, all, ""},
      {"modem and line state notifications are no data", true,
       "ab" + ComPort({107, 0x30}) + "c" + ComPort({106, 0x60}) + "d", "abcd", ""},
      {"a sub-negotiation carries doubled 0xFF", true, "x" + ComPort({107, 255, 255}) + "y", "xy",
       ""},
      {"an unknown option's sub-negotiation is no data", true,
       "a" + Bytes({255, 250, 24, 1, 2, 3, 255, 240}) + "b", "ab", ""},
      {"NOP, GA and data mark are no data", true, Bytes({'a', 255, 241, 'b', 255, 249, 255, 242, 'c'}),
       "abc", ""},
      {"binary data keeps CR NUL", true, Bytes({'a', 13, 0, 'b', 13, 10}),
       Bytes({'a', 13, 0, 'b', 13, 10}), ""},
      {"text mode takes the NUL after CR out", false, Bytes({'a', 13, 0, 'b', 13, 10, 0}),
       Bytes({'a', 13, 'b', 13, 10, 0}), ""},
      // What ser2net 4.3 sends at the start of an RFC 2217 connection.
      {"ser2net's opening", false,
       Cmd(E::kWill, 3) + Cmd(E::kDo, 3) + Cmd(E::kWill, 1) + Cmd(E::kDont, 1) + Cmd(E::kDo, 0) +
           Cmd(E::kWill, 0) + Cmd(E::kDo, 44) + Cmd(E::kDo, 3) + ComPort({107, 0}),
       "", Cmd(E::kDont, 1)},
      {"options nobody wants are declined", true, Cmd(E::kDo, 24) + Cmd(E::kWill, 31) + "z",
       "z", Cmd(E::kWont, 24) + Cmd(E::kDont, 31)},
      {"a switch-off is confirmed, a repeated yes is not", true,
       Cmd(E::kWill, 0) + Cmd(E::kWont, 0) + Cmd(E::kDo, 3) + Cmd(E::kDont, 3), "",
       Cmd(E::kDont, 0) + Cmd(E::kWont, 3)},
  };
}

TEST(TelnetEngine, StreamCasesGiveTheSameResultAtAnySplit) {
  for (const StreamCase& c : StreamCases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + Hex(c.stream));
    // Feed takes its engine by value, so each run below starts from this same negotiated state.
    const E engine = Started(c.binary);
    const Fed whole = Feed(engine, c.stream, {});
    EXPECT_EQ(Hex(c.data), Hex(whole.data));
    EXPECT_EQ(Hex(c.replies), Hex(whole.replies));
    std::vector<size_t> everyByte;
    // Cuts at 1 to size - 1, plus the end that Feed adds, make pieces of one byte each.
    for (size_t i = 1; i < c.stream.size(); ++i) everyByte.push_back(i);
    const Fed single = Feed(engine, c.stream, everyByte);
    EXPECT_EQ(Hex(whole.data), Hex(single.data)) << "byte by byte";
    EXPECT_EQ(Hex(whole.replies), Hex(single.replies)) << "byte by byte";
    // The fixed seed, set anew for each case, gives the same cuts on each run of the test, so a
    // failing round can be repeated.
    std::mt19937 rng(7);
    // A stream of one byte has no inner position to cut, so it skips the rounds.
    for (int round = 0; round < 20 && c.stream.size() > 1; ++round) {
      std::vector<size_t> cuts;
      // Each inner position is cut with a chance of about one in three, so a command may break
      // after its 255, after its verb or not at all.
      for (size_t i = 1; i < c.stream.size(); ++i)
        if (rng() % 3 == 0) cuts.push_back(i);
      const Fed split = Feed(engine, c.stream, cuts);
      EXPECT_EQ(Hex(whole.data), Hex(split.data)) << "round " << round;
    }
  }
}

TEST(TelnetEngine, NegotiationStates) {
  E engine = Started(false);
  EXPECT_EQ(E::kAsked, engine.Local(E::kComPort));
  std::string data;
  // WILL 0 and DONT 0 arrive together to show that the two directions of one option are tracked
  // apart: the server's side becomes yes while ours becomes no.
  const std::string answers = Cmd(E::kDo, 44) + Cmd(E::kWill, 0) + Cmd(E::kDont, 0);
  engine.Receive(reinterpret_cast<const uint8_t*>(answers.data()), answers.size(), &data);
  EXPECT_EQ(E::kYes, engine.Local(E::kComPort));
  EXPECT_EQ(E::kYes, engine.Remote(E::kBinary));
  EXPECT_EQ(E::kNo, engine.Local(E::kBinary)) << "a refusal of our WILL";
  std::string out;
  engine.TakeOutput(&out);
  EXPECT_EQ("", Hex(out)) << "answers to our own requests need no reply";
}

TEST(TelnetEngine, SettingCommandsAndAnswers) {
  E engine = Started(true);
  // 115200 is 0x0001C200 and travels as four bytes, highest first: 0, 1, 0xc2, 0.
  engine.RequestSetting(E::kBaudRate, 115200);
  engine.RequestSetting(E::kDataSize, 8);
  engine.RequestSetting(E::kParity, 1);
  engine.RequestSetting(E::kStopSize, 1);
  // DTR, RTS and flow control share command 5 on the wire; only the value (8, 11 or 3) tells them
  // apart.
  engine.RequestSetting(E::kDtr, 8);
  engine.RequestSetting(E::kRts, 11);
  engine.RequestSetting(E::kFlowControl, 3);
  std::string out;
  engine.TakeOutput(&out);
  EXPECT_EQ(Hex(ComPort({1, 0, 1, 0xc2, 0}) + ComPort({2, 8}) + ComPort({3, 1}) +
                ComPort({4, 1}) + ComPort({5, 8}) + ComPort({5, 11}) + ComPort({5, 3})),
            Hex(out));
  // A rate with 0xFF in it is doubled inside the command.
  engine.RequestSetting(E::kBaudRate, 0xFF00FF);
  // Cleared so that the first seven commands can't be part of the next comparison.
  out.clear();
  engine.TakeOutput(&out);
  EXPECT_EQ(Hex(ComPort({1, 0, 255, 255, 0, 255, 255})), Hex(out));

  // ser2net's answers to the first seven: no word on DTR and RTS.
  const std::string answers = ComPort({101, 0, 1, 0xc2, 0}) + ComPort({102, 8}) +
                              ComPort({103, 1}) + ComPort({104, 1}) + ComPort({105, 3}) +
                              ComPort({101, 0, 255, 255, 0, 255, 255}) + ComPort({107, 0xb0});
  std::string data;
  // One byte per call, so the parser must keep its place between calls, even between the two
  // halves of a doubled 255. Answer codes are the command plus 100, and the second 101 replaces
  // the first: the baud rate ends as 0xFF00FF, not 115200.
  for (char c : answers) engine.Receive(reinterpret_cast<const uint8_t*>(&c), 1, &data);
  EXPECT_EQ("", data);
  // The value is compared only when answered is true, so the 0 listed for DTR and RTS is not
  // checked.
  struct Expect {
    E::Setting setting;
    bool answered;
    uint32_t value;
  };
  for (const Expect& x : {Expect{E::kBaudRate, true, 0xFF00FF}, Expect{E::kDataSize, true, 8},
                          Expect{E::kParity, true, 1}, Expect{E::kStopSize, true, 1},
                          Expect{E::kFlowControl, true, 3}, Expect{E::kDtr, false, 0},
                          Expect{E::kRts, false, 0}}) {
    SCOPED_TRACE(x.setting);
    EXPECT_EQ(x.answered, engine.Answered(x.setting));
    if (x.answered) {
      EXPECT_EQ(x.value, engine.Answer(x.setting));
    }
  }
  EXPECT_EQ(0xb0, engine.ModemState());
  // Control answers go to the group of their value.
  const std::string lines = ComPort({105, 9}) + ComPort({105, 11});
  // 9 must land in DTR and 11 in RTS, while flow control keeps the 3 from its earlier answer
  // although all three arrive under code 105.
  engine.Receive(reinterpret_cast<const uint8_t*>(lines.data()), lines.size(), &data);
  EXPECT_TRUE(engine.Answered(E::kDtr));
  EXPECT_EQ(9u, engine.Answer(E::kDtr));
  EXPECT_EQ(11u, engine.Answer(E::kRts));
  EXPECT_EQ(3u, engine.Answer(E::kFlowControl));
}

TEST(TelnetEngine, EncodingDoublesIacAndPadsCrOnlyInTextMode) {
  // Two adjacent 255s must become four, and text mode pads a CR even when LF follows, so 13 10
  // turns into 13 0 10. The 7 bytes grow to 10 in binary mode and to 12 in text mode.
  const std::string data = Bytes({255, 'a', 13, 255, 255, 13, 10});
  std::string binaryWire, textWire;
  Started(true).EncodeData(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &binaryWire);
  Started(false).EncodeData(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &textWire);
  EXPECT_EQ(Hex(Bytes({255, 255, 'a', 13, 255, 255, 255, 255, 13, 10})), Hex(binaryWire));
  EXPECT_EQ(Hex(Bytes({255, 255, 'a', 13, 0, 255, 255, 255, 255, 13, 0, 10})), Hex(textWire));
  // What one engine encodes, the other decodes back.
  for (bool binary : {true, false}) {
    std::string wire, back;
    const E engine = Started(binary);
    engine.EncodeData(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &wire);
    // The reader must be in the writer's mode: a binary reader would keep the NULs that text mode
    // adds after CR.
    E reader = Started(binary);
    reader.Receive(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), &back);
    EXPECT_EQ(Hex(data), Hex(back)) << "binary " << binary;
  }
}

}  // namespace
