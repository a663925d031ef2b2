#include "platform/host/telnet_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "platform/host/stream_line.h"

namespace host {
namespace {

using namespace std::string_literals;

// The line's opening offers: WILL BINARY, DO BINARY, WILL ECHO, WILL SUPPRESS-GO-AHEAD.
const std::string kOffers = "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x01\xFF\xFB\x03"s;

// A telnet line on a socket pair; the test is the client at the other end.
class Client {
 public:
  Client() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Passing true hands ends[0] to the StreamLine to close, so the destructor closes only the
    // client's end.
    line = std::make_unique<TelnetLine>(std::make_unique<StreamLine>(ends[0], ends[0], true));
  }
  ~Client() {
    line.reset();
    if (ends[1] >= 0) close(ends[1]);
  }
  void Type(const std::string& bytes) {
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    close(ends[1]);
    // Without this the destructor would close the same number again, which may by then belong to
    // another descriptor.
    ends[1] = -1;
  }
  // What the line has sent, once flushed.
  std::string Received() {
    line->Flush();
    std::string got;
    pollfd polled{ends[1], POLLIN, 0};
    while (poll(&polled, 1, 0) > 0) {
      char buffer[4096];
      ssize_t count = read(ends[1], buffer, sizeof buffer);
      // At the end of the stream poll keeps reporting the socket readable, so a count of 0 has to
      // end the loop.
      if (count <= 0) break;
      got.append(buffer, static_cast<size_t>(count));
    }
    return got;
  }
  // Every key the door can read now (asked twice: a line just used looks once more).
  std::string Keys() {
    std::string keys;
    for (int look = 0; look < 2; ++look)
      while (auto key = line->Receive()) keys += static_cast<char>(*key);
    return keys;
  }

  int ends[2] = {-1, -1};
  std::unique_ptr<TelnetLine> line;
};

class TelnetLineTest : public ::testing::Test, public Client {};

TEST_F(TelnetLineTest, OffersBinaryEchoAndNoGoAheadFirst) {
  line->Send('A');
  EXPECT_EQ(Received(), kOffers + "A");
}

struct TypedCase {
  const char* what;
  std::string typed;
  std::string keys;
  std::string answered;  // what the line says back, after its offers
};

// What a client sends and what of it reaches the door as keys.
TEST(TelnetLineTypingTest, OnlyDataReachesTheDoor) {
  const TypedCase cases[] = {
      {"plain keys", "abc", "abc", ""},
      {"a doubled FFh is one FFh key",
       "a\xFF\xFF"
       "b",
       "a\xFF"
       "b",
       ""},
      {"CR NUL is one Enter", "a\r\0b"s, "a\rb", ""},
      {"CR LF is one Enter", "a\r\nb", "a\rb", ""},
      {"CR alone is Enter", "a\rb", "a\rb", ""},
      {"LF alone stays", "a\nb", "a\nb", ""},
      {"a NUL not after CR stays", "a\0b"s, "a\0b"s, ""},
      {"agreement to the offers",
       "a\xFF\xFD\x00\xFF\xFB\x00\xFF\xFD\x01\xFF\xFD\x03"
       "b"s,
       "ab", ""},
      {"an option the line does not do is refused",
       "a\xFF\xFB\x1F"
       "b",
       "ab", "\xFF\xFE\x1F"},
      {"and asked of it, too",
       "a\xFF\xFD\x18"
       "b",
       "ab", "\xFF\xFC\x18"},
      {"a window size in the middle of typing",
       "ab\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
       "cd"s,
       "abcd", ""},
      {"a terminal type with a doubled FFh inside",
       "a\xFF\xFA\x18\x00xterm\xFF\xFF\xFF\xF0"
       "b"s,
       "ab", ""},
      {"commands",
       "a\xFF\xF1\xFF\xF6\xFF\xF4"
       "b",
       "ab", ""},
      {"an Enter cut by a negotiation",
       "a\r\xFF\xF1\n"
       "b",
       "a\rb", ""},
      {"compression is refused both ways",
       "a\xFF\xFB\x56\xFF\xFD\x56"
       "b",
       "ab", "\xFF\xFE\x56\xFF\xFC\x56"},
      {"a pair of IAC and another byte inside option data is part of it",
       "a\xFF\xFA\x18x\xFFQy\xFF\xFA\xFF\xF0"
       "b",
       "ab", ""},
      {"an IAC SB after a compression start the line never agreed to",
       "a\xFF\xFA\x56\xFF\xF0\xFF\xFA\x18x\xFF\xF0"
       "b",
       "ab", ""},
  };
  for (const TypedCase& c : cases) {
    Client client;
    client.Type(c.typed);
    EXPECT_EQ(client.Keys(), c.keys) << c.what;
    EXPECT_EQ(client.Received(), kOffers + c.answered) << c.what;
  }
}

// Compression the caller starts without the line's agreement: what follows is data as
// sent, not inflated.
TEST_F(TelnetLineTest, ACompressionStartInflatesNothing) {
  std::string zeros(1 << 20, '\0');
  std::string deflated(compressBound(zeros.size()), '\0');
  uLongf size = deflated.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                      reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9),
            Z_OK);
  deflated.resize(size);
  ASSERT_EQ(deflated.find_first_of("\xFF\r"), std::string::npos) << "plain data as it is";
  Type("\xFF\xFA\x56\xFF\xF0" + deflated + "k");
  EXPECT_EQ(Keys(), deflated + "k");
}

struct LongOptionCase {
  const char* what;
  std::string typed;
  std::string keys;
};

TEST(TelnetLineOptionDataTest, NoLengthMakesKeysOfOptionData) {
  const std::string open = "\xFF\xFA\x18";
  const LongOptionCase cases[] = {
      {"17,000 bytes, past the library's buffer", open + std::string(17000, 'Q') + "\xFF\xF0k",
       "k"},
      {"the most an open one takes", open + std::string(kOptionDataLimit - 1, 'Q') + "k", ""},
      {"an open one is given up after that", open + std::string(kOptionDataLimit, 'Q') + "k", "k"},
      {"and the bytes after it count from its start",
       open + std::string(kOptionDataLimit, 'Q') + "\xFF\xF0k", "k"},
  };
  for (const LongOptionCase& c : cases) {
    Client client;
    client.Type(c.typed);
    EXPECT_EQ(client.Keys(), c.keys) << c.what;
  }
}

TEST_F(TelnetLineTest, AnEnterEndsAtOnceThoughItsLfComesLater) {
  Type("x\r");
  EXPECT_EQ(Keys(), "x\r");
  Type("\ny");
  EXPECT_EQ(Keys(), "y");
}

TEST_F(TelnetLineTest, ANegotiationSplitAcrossReadsIsNoKey) {
  // The stream is cut right after FFh and again inside the subnegotiation, so the parser's state
  // has to outlast a read that yields no key.
  Type("a\xFF");
  EXPECT_EQ(Keys(), "a");
  Type("\xFA\x1F\x00");
  EXPECT_EQ(Keys(), "");
  Type(
      "\x50\x00\x18\xFF\xF0"
      "b"s);
  EXPECT_EQ(Keys(), "b");
}

TEST_F(TelnetLineTest, AnFFhSentIsDoubled) {
  // Takes the offers off the wire, so the comparison below sees only the bytes sent here.
  Received();
  for (char byte :
       "a\xFF"
       "b\xFF\xFF"s)
    line->Send(static_cast<uint8_t>(byte));
  line->SendWhole("\xE2\x96\x80\xFF");
  EXPECT_EQ(Received(),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF\xE2\x96\x80\xFF\xFF");
}

TEST_F(TelnetLineTest, DiscardedInputTakesNoNegotiationApart) {
  Type("typed ahead\xFF\xFA\x1F\x00");
  // Dropped bytes must still go through the parser. Otherwise the rest of the subnegotiation would
  // count as typing, and its 50h would arrive as the key 'P'.
  line->DiscardInput();
  Type(
      "\x50\x00\x18\xFF\xF0"
      "k"s);
  EXPECT_EQ(Keys(), "k");
}

TEST_F(TelnetLineTest, TheEndOfTheStreamIsCarrierLoss) {
  Type("bye");
  EXPECT_EQ(Keys(), "bye");
  EXPECT_TRUE(line->CarrierDetect());
  HangUp();
  EXPECT_FALSE(line->ReceiveReady());
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_EQ(line->ReadinessDescriptor(), -1);
}

// A driver's status call: a key only once a data byte has come through, and the end of
// the stream as carrier loss.
TEST_F(TelnetLineTest, AStatusCallTellsOfKeysNotOfNegotiations) {
  line->Send('x');  // the line in use
  line->Flush();
  Type("\xFF\xFD\x01"s);  // DO ECHO
  Line::Status status{};
  for (int look = 0; look < 2; ++look) status = line->ReadStatus();
  EXPECT_FALSE(status.receiveReady);
  EXPECT_TRUE(status.carrierDetect);
  Type("k");
  for (int look = 0; look < 2 && !status.receiveReady; ++look) status = line->ReadStatus();
  EXPECT_TRUE(status.receiveReady);
  EXPECT_EQ(Keys(), "k");
  HangUp();
  for (int look = 0; look < 2; ++look) status = line->ReadStatus();
  EXPECT_FALSE(status.receiveReady);
  EXPECT_FALSE(status.carrierDetect);
}

TEST_F(TelnetLineTest, TheReadinessHandleIsTheSockets) {
  // A StreamLine gives -1 until it is first used; sending counts as use.
  line->Send('x');
  EXPECT_EQ(line->ReadinessDescriptor(), ends[0]);
}

}  // namespace
}  // namespace host
