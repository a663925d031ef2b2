#include "platform/host/stream_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_lines.h"

namespace host {
namespace {

// The programs ignore SIGPIPE (CatchTerminationSignals); so do these tests, which write
// to vanished readers.
class IgnoreBrokenPipes : public ::testing::Environment {
 public:
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};
const auto* const kIgnoreBrokenPipes = ::testing::AddGlobalTestEnvironment(new IgnoreBrokenPipes);

// Waits for the peer to become readable, with a deadline, then reads what is there.
std::string ReadSome(int descriptor) {
  pollfd polled{descriptor, POLLIN, 0};
  if (poll(&polled, 1, 5000) <= 0) return "";
  char buffer[65536];
  ssize_t count = read(descriptor, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
}

// Reads until `size` bytes came or the peer stops.
std::string ReadAll(int descriptor, size_t size) {
  std::string got;
  while (got.size() < size) {
    std::string more = ReadSome(descriptor);
    if (more.empty()) break;
    got += more;
  }
  return got;
}

bool NothingWaiting(int descriptor) {
  pollfd polled{descriptor, POLLIN, 0};
  return poll(&polled, 1, 0) == 0;
}

void Write(int descriptor, const std::string& bytes) {
  ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string Drain(Line& line) {
  std::string got;
  while (auto byte = line.Receive()) got += static_cast<char>(*byte);
  return got;
}

// A line on one end of a socket pair; the test is the other end.
class StreamLineTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    line = std::make_unique<StreamLine>(ends[0], ends[0], true);
  }
  void TearDown() override {
    line.reset();
    if (ends[1] >= 0) close(ends[1]);
  }
  void ClosePeer() {
    close(ends[1]);
    ends[1] = -1;
  }
  int peer() const { return ends[1]; }

  int ends[2] = {-1, -1};
  std::unique_ptr<StreamLine> line;
};

TEST_F(StreamLineTest, OutputWaitsForAFlush) {
  for (char c : std::string("hello")) line->Send(static_cast<uint8_t>(c));
  EXPECT_EQ(line->OutputPending(), 5u);
  EXPECT_TRUE(NothingWaiting(peer()));
  line->Flush();
  EXPECT_EQ(line->OutputPending(), 0u);
  EXPECT_EQ(ReadSome(peer()), "hello");
}

TEST_F(StreamLineTest, AFullBufferGoesOutInOneWrite) {
  std::string bytes(5000, 'x');
  for (char c : bytes) line->Send(static_cast<uint8_t>(c));
  EXPECT_EQ(ReadAll(peer(), 4096), std::string(4096, 'x'));
  EXPECT_EQ(line->OutputPending(), 5000u - 4096u);
}

TEST_F(StreamLineTest, AllBytesReachAPeerThatReadsSlowerThanTheyAreSent) {
  // A small socket buffer: most writes are partial or meet EAGAIN.
  int small = 4096;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
  std::string got;
  std::thread reader([&] { got = ReadAll(peer(), bytes.size()); });
  for (char c : bytes) line->Send(static_cast<uint8_t>(c));
  line->Flush();
  reader.join();
  EXPECT_EQ(line->OutputPending(), 0u);
  EXPECT_TRUE(got == bytes) << got.size() << " bytes arrived";
  EXPECT_TRUE(line->CarrierDetect());
}

TEST_F(StreamLineTest, AFlushWaitingForRoomEndsWhenThePeerGoes) {
  int small = 4096;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::thread reader([&] {
    ReadSome(peer());
    ClosePeer();
  });
  for (int i = 0; i < 1000000; ++i) line->Send('x');
  line->Flush();
  reader.join();
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_EQ(line->OutputPending(), 0u);
}

// While the peer reads nothing, the wait for room asks its service again and again with
// the time the line has taken nothing; a service that lets the line go ends the wait:
// no carrier, and the queue dropped.
TEST_F(StreamLineTest, AWaitForRoomAsksItsServiceUntilItLetsTheLineGo) {
  int small = 4096;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::vector<int64_t> stalls;
  line->SetWaitService([&stalls](int64_t stalledMs) {
    stalls.push_back(stalledMs);
    return stalls.size() < 3;
  });
  for (int i = 0; i < 1000000 && line->CarrierDetect(); ++i) line->Send('x');
  ASSERT_EQ(stalls.size(), 3u);
  EXPECT_TRUE(std::is_sorted(stalls.begin(), stalls.end()));
  EXPECT_GE(stalls[2] - stalls[0], 190) << "two looks of 100 ms each between";
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_EQ(line->OutputPending(), 0u);
}

TEST_F(StreamLineTest, InputIsServedByteByByteFromABlock) {
  line->CarrierDetect();  // the door's first use
  EXPECT_FALSE(line->ReceiveReady());
  Write(peer(), "ab\r\x1b");
  EXPECT_TRUE(line->ReceiveReady());
  EXPECT_EQ(Drain(*line), "ab\r\x1b");
  EXPECT_FALSE(line->ReceiveReady());
  EXPECT_TRUE(line->CarrierDetect());
}

// A screen going out: a byte sent, the line asked about input and carrier, and so on.
// The host is not asked at every byte, but what happens meanwhile is still seen within a
// thousand bytes or so, well before the first block goes out.
constexpr int kBytesToNotice = 1100;

int SendsUntil(Line& line, const std::function<bool(Line&)>& noticed) {
  for (int sent = 1; sent <= 4000; ++sent) {
    line.Send('.');
    if (noticed(line)) return sent;
  }
  return -1;
}

TEST_F(StreamLineTest, AKeyTypedDuringALongSendIsSeenSoon) {
  for (int i = 0; i < 100; ++i) {
    line->Send('.');
    ASSERT_FALSE(line->ReceiveReady());
  }
  Write(peer(), "k");
  int sent = SendsUntil(*line, [](Line& l) { return l.ReceiveReady(); });
  EXPECT_GT(sent, 0);
  EXPECT_LE(sent, kBytesToNotice);
  EXPECT_EQ(Drain(*line), "k");
}

TEST_F(StreamLineTest, AHangUpDuringALongSendIsNoticedSoon) {
  for (int i = 0; i < 100; ++i) {
    line->Send('.');
    ASSERT_TRUE(line->CarrierDetect());
  }
  ClosePeer();
  int sent = SendsUntil(*line, [](Line& l) { return !l.CarrierDetect(); });
  EXPECT_GT(sent, 0);
  EXPECT_LE(sent, kBytesToNotice);
}

// A program that asks twice without sending in between waits for its caller: the host is
// asked at once, so neither a key's echo nor a hang-up waits for the throttle.
TEST_F(StreamLineTest, AProgramWaitingAfterItsLastByteIsAnsweredAtOnce) {
  for (int i = 0; i < 100; ++i) line->Send('.');
  line->CarrierDetect();
  line->ReceiveReady();
  Write(peer(), "k");
  EXPECT_TRUE(line->ReceiveReady());
  EXPECT_EQ(Drain(*line), "k");
  line->Send('.');
  line->CarrierDetect();
  ClosePeer();
  EXPECT_FALSE(line->CarrierDetect());
}

// A key wait spins between idle calls; the machine's idle call waits on the line's
// handle, which wakes for input or a hang-up. Once the program idles, a waiting question
// goes to the host once an idle call (or a millisecond) only, and what came meanwhile is
// answered right after the next one.
TEST_F(StreamLineTest, AWaitingProgramThatIdlesIsAnsweredAfterEachIdleCall) {
  line->CarrierDetect();
  line->NoteIdle();
  EXPECT_FALSE(line->ReceiveReady());
  Write(peer(), "k");
  ClosePeer();
  line->NoteIdle();
  EXPECT_TRUE(line->ReceiveReady());
  EXPECT_EQ(Drain(*line), "k");
  line->NoteIdle();
  EXPECT_FALSE(line->CarrierDetect());
}

// A driver's status call in one piece answers as the three questions asked one by one:
// two lines, each on its own socket pair, meet the same screen, key and hang-up.
TEST(StreamLineStatusTest, ReadStatusAnswersAsTheThreeQuestionsInTurn) {
  int one[2], three[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, one), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, three), 0);
  StreamLine together(one[0], one[0], true);
  StreamLine inTurn(three[0], three[0], true);
  auto step = [&](int at) {
    Line::Status status = together.ReadStatus();
    bool ready = inTurn.ReceiveReady();
    bool queued = inTurn.OutputPending() > 0;
    bool carrier = inTurn.CarrierDetect();
    ASSERT_EQ(status.receiveReady, ready) << "at " << at;
    ASSERT_EQ(status.outputQueued, queued) << "at " << at;
    ASSERT_EQ(status.carrierDetect, carrier) << "at " << at;
  };
  for (int at = 0; at < 6000; ++at) {
    if (at % 3 != 2) {  // now and then two status calls in a row: a program waiting
      together.Send('.');
      inTurn.Send('.');
    }
    if (at == 700) {
      Write(one[1], "k");
      Write(three[1], "k");
    }
    if (at == 2500) {
      close(one[1]);
      close(three[1]);
    }
    step(at);
    bool waiting = together.ReceiveReady();
    ASSERT_EQ(waiting, inTurn.ReceiveReady()) << "at " << at;
    if (waiting) {
      EXPECT_EQ(together.Receive(), inTurn.Receive());
    }
  }
  EXPECT_FALSE(together.CarrierDetect());
}

// A device's own carrier (its modem's DCD) is asked whenever the carrier is looked at
// and may come back; the other end's going is for good.
TEST(StreamLineStatusTest, ADevicesCarrierComesBackButAGoneEndDoesNot) {
  struct ModemLine final : StreamLine {
    using StreamLine::StreamLine;
    bool ModemCarrier() override { return dcd; }
    bool dcd = true;
  };
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ModemLine line(ends[0], ends[0], true);
  EXPECT_TRUE(line.CarrierDetect());
  line.dcd = false;
  EXPECT_FALSE(line.CarrierDetect());  // asked twice without sending: looked at at once
  EXPECT_FALSE(line.ReadStatus().carrierDetect);
  line.dcd = true;
  EXPECT_TRUE(line.CarrierDetect());
  close(ends[1]);
  EXPECT_FALSE(line.CarrierDetect());
  line.dcd = true;
  EXPECT_FALSE(line.ReadStatus().carrierDetect);
}

TEST_F(StreamLineTest, ALineTheDoorHasNotUsedIsNeitherReadNorPolled) {
  Write(peer(), "typed early");
  EXPECT_FALSE(line->ReceiveReady());
  EXPECT_EQ(line->ReadinessDescriptor(), -1);
  line->SetDataTerminalReady(true);
  EXPECT_EQ(line->ReadinessDescriptor(), ends[0]);
  EXPECT_EQ(Drain(*line), "typed early");
}

TEST_F(StreamLineTest, DiscardInputDropsWhatWasBufferedAndWhatIsWaiting) {
  line->CarrierDetect();
  Write(peer(), "abc");
  ASSERT_EQ(line->Receive(), 'a');
  Write(peer(), "def");
  line->DiscardInput();
  EXPECT_FALSE(line->ReceiveReady());
  Write(peer(), "g");
  EXPECT_EQ(Drain(*line), "g");
}

TEST_F(StreamLineTest, DiscardOutputDropsWhatWasNotSentYet) {
  line->Send('a');
  line->DiscardOutput();
  EXPECT_EQ(line->OutputPending(), 0u);
  line->Flush();
  line->Send('b');
  line->Flush();
  EXPECT_EQ(ReadSome(peer()), "b");
}

// Each way the other end can go; the carrier stays lost afterwards.
struct Departure {
  const char* name;
  std::function<void(StreamLineTest&, int peer)> go;
  // What first notices it.
  std::function<void(Line&)> notice;
};

class CarrierLossTest : public StreamLineTest, public ::testing::WithParamInterface<Departure> {};

TEST_P(CarrierLossTest, TheCarrierIsLostForGood) {
  line->Send('x');
  ASSERT_TRUE(line->CarrierDetect());
  GetParam().go(*this, peer());
  GetParam().notice(*line);
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_EQ(line->ReadinessDescriptor(), -1);
  line->Send('y');
  EXPECT_EQ(line->OutputPending(), 0u);
}

void Nothing(Line&) {}
void Flush(Line& line) {
  line.Flush();
}
void Read(Line& line) {
  line.ReceiveReady();
}

INSTANTIATE_TEST_SUITE_P(
    Departures, CarrierLossTest,
    ::testing::Values(
        Departure{"PeerCloses", [](StreamLineTest& t, int) { t.ClosePeer(); }, Nothing},
        Departure{"PeerShutsItsSending", [](StreamLineTest&, int p) { shutdown(p, SHUT_WR); },
                  Nothing},
        Departure{"EndOfFileOnRead", [](StreamLineTest&, int p) { shutdown(p, SHUT_WR); }, Read},
        // Unread bytes at the close reset the connection.
        Departure{"ConnectionReset",
                  [](StreamLineTest& t, int) {
                    t.line->Flush();
                    t.ClosePeer();
                  },
                  Read},
        Departure{"BrokenPipeOnWrite", [](StreamLineTest&, int p) { shutdown(p, SHUT_RD); },
                  Flush}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input and output as a BBS hands them over: two pipes. Either going is seen
// by the carrier question and by a driver's status call alike.
TEST(StreamLineOnPipesTest, EitherPipeClosingIsCarrierLoss) {
  const std::function<bool(Line&)> carrierAskers[] = {
      [](Line& line) { return line.CarrierDetect(); },
      [](Line& line) { return line.ReadStatus().carrierDetect; }};
  for (const auto& carrier : carrierAskers)
    for (bool closeInput : {true, false}) {
      int toLine[2], fromLine[2];
      ASSERT_EQ(pipe(toLine), 0);
      ASSERT_EQ(pipe(fromLine), 0);
      {
        StreamLine line(toLine[0], fromLine[1], false);
        Write(toLine[1], "k");
        EXPECT_EQ(line.Receive(), 'k');
        line.Send('o');
        line.Flush();
        EXPECT_EQ(ReadSome(fromLine[0]), "o");
        EXPECT_TRUE(carrier(line));
        close(closeInput ? toLine[1] : fromLine[0]);
        EXPECT_FALSE(carrier(line)) << (closeInput ? "input" : "output") << " closed";
      }
      close(toLine[0]);
      close(fromLine[1]);
      close(closeInput ? fromLine[0] : toLine[1]);
    }
}

TEST(StreamLineOnPipesTest, InheritedDescriptorsGetTheirFlagsBackAndStayOpen) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int before = fcntl(ends[0], F_GETFL);
  {
    StreamLine line(ends[0], ends[1], false);
    EXPECT_NE(fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
  }
  EXPECT_EQ(fcntl(ends[0], F_GETFL), before);
  EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
  close(ends[0]);
  close(ends[1]);
}

TEST(HostLineSettingTest, AnInheritedDescriptorIsReadAndWritten) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  {
    HostLine opened = OpenHostLine("fd:" + std::to_string(ends[0]));
    ASSERT_NE(opened.line, nullptr);
    EXPECT_FALSE(SettingReachesStdio("fd:" + std::to_string(ends[0])));
    Write(ends[1], "in");
    EXPECT_EQ(Drain(*opened.line), "in");
    opened.line->Send('!');
    opened.line->Flush();
    EXPECT_EQ(ReadSome(ends[1]), "!");
  }
  EXPECT_EQ(fcntl(ends[0], F_GETFD), 0) << "an inherited descriptor stays open";
  close(ends[0]);
  close(ends[1]);
}

TEST(HostLineSettingTest, SettingsThatNameNoOpenDescriptorGiveNoLine) {
  for (const char* setting : {"fd:", "fd:x", "fd:3x", "fd:-1", "fd:987", "/nonexistent/tty"})
    EXPECT_EQ(OpenHostLine(setting).line, nullptr) << setting;
}

TEST(HostLineSettingTest, ALineOnTheProgramsOwnOutputIsMarked) {
  int copy = dup(STDOUT_FILENO);
  ASSERT_GE(copy, 0);
  bool onStdio = SettingReachesStdio("fd:" + std::to_string(copy));
  EXPECT_TRUE(onStdio);
  close(copy);
}

}  // namespace
}  // namespace host
