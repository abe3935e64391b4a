// A serial peer of the tests' own: a pseudo-terminal whose slave the link
// opens as its port while a thread of the test speaks the machine's side on
// the master, packet by packet (ENQ, EOT, NAK, DLE "0"/"1", data frames).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace serialpeer {

// How long the peer waits for a packet the program is due to send: on a
// loaded two-core machine a thread can wait seconds for its turn. A peer
// that answers ends every such wait at once.
inline constexpr int LoadedMachineWait = 20000;

using TBytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, DLE = 0x10, NAK = 0x15, ETB = 0x17;

// A frame laid out by hand: DLE STX, payload with DLE doubled, DLE ETX/ETB, XOR check.
inline TBytes Frame(const TBytes& payload, bool last, int bccDelta = 0) {
  TBytes f{DLE, STX};
  std::uint8_t bcc = last ? ETX : ETB;
  for (std::uint8_t c : payload) {
    f.push_back(c);
    if (c == DLE) f.push_back(DLE);
    bcc ^= c;
  }
  f.push_back(DLE);
  f.push_back(last ? ETX : ETB);
  f.push_back(std::uint8_t(bcc + bccDelta));
  return f;
}

// The payload of a frame the program sent (without checks: the tests compare bytes).
inline TBytes Payload(const TBytes& frame) {
  TBytes p;
  for (std::size_t i = 2; i + 3 < frame.size(); ++i) {
    p.push_back(frame[i]);
    if (frame[i] == DLE && frame[i + 1] == DLE) ++i;
  }
  return p;
}

class TPtyPeer;

// A running script of the peer: leaving its scope stops the peer's waits and
// joins its thread, so that a failed assertion of the test returns while
// nothing runs on the test's locals any more. Declare it after the locals
// the script writes to.
class [[nodiscard]] TPeerRun {
public:
  explicit TPeerRun(TPtyPeer& peer) : peer_(&peer) {}
  TPeerRun(TPeerRun&& other) noexcept : peer_(std::exchange(other.peer_, nullptr)) {}
  TPeerRun(const TPeerRun&) = delete;
  TPeerRun& operator=(const TPeerRun&) = delete;
  TPeerRun& operator=(TPeerRun&&) = delete;
  inline ~TPeerRun();

private:
  TPtyPeer* peer_;
};

class TPtyPeer {
public:
  TPtyPeer() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) == 0) SlavePath = name;
    if (::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) stop_[0] = stop_[1] = -1;
  }
  ~TPtyPeer() {
    Stop();
    Join();
    for (int fd : {master_, slave_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  TPtyPeer(const TPtyPeer&) = delete;
  TPtyPeer& operator=(const TPtyPeer&) = delete;

  std::string SlavePath;
  // Every packet the program sent, in order.
  std::vector<TBytes> Seen;

  TPeerRun Run(std::function<void(TPtyPeer&)> script) {
    Join();
    std::uint8_t drained[16];
    while (stop_[0] >= 0 && ::read(stop_[0], drained, sizeof drained) > 0) {
    }
    thread_ = std::thread([this, script = std::move(script)] { script(*this); });
    return TPeerRun(*this);
  }
  // Waits for the script to end by itself.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Every wait of the script, now and later, ends at once with nothing read.
  void Stop() {
    if (stop_[1] >= 0) (void)!::write(stop_[1], "s", 1);
  }
  bool Stopped() const {
    pollfd p{stop_[0], POLLIN, 0};
    return stop_[0] >= 0 && ::poll(&p, 1, 0) > 0;
  }
  void Write(const TBytes& b) {
    std::size_t done = 0;
    while (done < b.size()) {
      const ssize_t n = ::write(master_, b.data() + done, b.size() - done);
      if (n <= 0) return;
      done += std::size_t(n);
    }
  }
  // From now on the peer holds no handle of the program's side: once the
  // program closes its port, a read ends at once instead of waiting out its time.
  void EndReadsWhenTheProgramCloses() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }
  // The next packet from the program, or empty after ms of silence (or once
  // the program closed its port, after EndReadsWhenTheProgramCloses).
  TBytes Read(int ms = LoadedMachineWait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (std::size_t n = Complete()) {
        TBytes p(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(n));
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(n));
        Seen.push_back(p);
        return p;
      }
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (left <= 0) return {};
      pollfd p[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(p, 2, left) <= 0) continue;
      if (p[1].revents & POLLIN) return {};
      std::uint8_t chunk[512];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n > 0) buffer_.insert(buffer_.end(), chunk, chunk + n);
      // Hung up: nothing more can come.
      else if (slave_ < 0 && (p[0].revents & POLLHUP)) return {};
    }
  }
  // Reads until a packet equal to want came (true) or the time ran out.
  bool Expect(const TBytes& want, int ms = LoadedMachineWait) {
    for (;;) {
      TBytes p = Read(ms);
      if (p.empty()) return false;
      if (p == want) return true;
    }
  }

private:
  std::size_t Complete() const {
    const TBytes& b = buffer_;
    if (b.empty()) return 0;
    if (b[0] != DLE) return 1;
    if (b.size() < 2) return 0;
    if (b[1] != STX) return 2;
    for (std::size_t i = 2; i + 1 < b.size(); ++i) {
      if (b[i] != DLE) continue;
      if (b[i + 1] == DLE) {
        ++i;
        continue;
      }
      if (b[i + 1] == ETX || b[i + 1] == ETB) return i + 2 < b.size() ? i + 3 : 0;
    }
    return 0;
  }

  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  TBytes buffer_;
};

TPeerRun::~TPeerRun() {
  if (!peer_) return;
  peer_->Stop();
  peer_->Join();
}

// A terminal's line bid, ENQ again every second until the program answers:
// the program takes only the bids that come after its port opened, and its
// first wait is longer than the pace of the bids. The answer, or empty when
// none came for a loaded machine's margin.
inline TBytes BidUntilAnswered(TPtyPeer& t) {
  constexpr int pace = 1000;
  TBytes answer;
  for (int waited = 0; answer.empty() && waited < 3 * LoadedMachineWait; waited += pace) {
    t.Write({ENQ});
    answer = t.Read(pace);
  }
  return answer;
}

// The machine's side of a transfer after the program's line bid: every
// frame acknowledged with DLE "1", DLE "0", ... until EOT. answer(frame
// number from 0 counting resendings, payload, the due acknowledgement) may
// return another reply (a NAK, or nothing); the payloads accepted come back.
using TAnswer = std::function<TBytes(int frame, const TBytes& payload, const TBytes& ack)>;
inline std::vector<TBytes> AcceptFrames(TPtyPeer& peer, TAnswer answer = {}) {
  std::vector<TBytes> payloads;
  std::uint8_t ack = '1';
  int frame = 0;
  for (;;) {
    TBytes p = peer.Read();
    if (p.empty() || p == TBytes{EOT}) return payloads;
    if (p == TBytes{ENQ}) {
      ack = '1';
      peer.Write({DLE, '0'});
      continue;
    }
    if (p.size() < 5) continue;
    TBytes reply{DLE, ack};
    if (answer) reply = answer(frame, Payload(p), reply);
    ++frame;
    if (reply == TBytes{DLE, ack}) {
      payloads.push_back(Payload(p));
      ack = ack == '1' ? '0' : '1';
    }
    if (!reply.empty()) peer.Write(reply);
  }
}

// The reader's side: the request taken, then blocks sent as the script says.
struct TReaderScript {
  std::vector<TBytes> Blocks;
  // Check bytes to spoil: (block index, how many times in a row).
  int BadBlock = -1, BadTimes = 0;
  bool LastIsEtx = true;
  TBytes Request;
  std::vector<TBytes> Acks;
};

inline void PlayReader(TPtyPeer& p, TReaderScript& s) {
  // The link opens after its set-up dialog, which can take a while on a loaded machine.
  if (p.Read() != TBytes{ENQ}) return;
  // The reader's waits end when the program gives up and closes its port.
  p.EndReadsWhenTheProgramCloses();
  p.Write({DLE, '0'});
  s.Request = Payload(p.Read());
  p.Write({DLE, '1'});
  if (p.Read() != TBytes{EOT}) return;
  p.Write({ENQ});
  s.Acks.push_back(p.Read());
  for (std::size_t i = 0; i < s.Blocks.size(); ++i) {
    const bool last = s.LastIsEtx && i + 1 == s.Blocks.size();
    int bad = int(i) == s.BadBlock ? s.BadTimes : 0;
    for (;;) {
      p.Write(Frame(s.Blocks[i], last, bad > 0 ? 1 : 0));
      TBytes answer = p.Read();
      if (answer.empty()) return;
      s.Acks.push_back(answer);
      if (answer != TBytes{NAK}) break;
      --bad;
    }
  }
  p.Write({EOT});
}

}  // namespace serialpeer

// How long a test link waits for an answer its peer gives (ms), with room
// for a loaded two-core machine; tests of a silent peer set a short wait of
// their own.
constexpr int TestAnswerWait = 5000;
constexpr int TestSilenceWait = 60;
// For a transfer where some waits run out by design and the peer answers
// the others: as short as the waits that run out allow, yet a loaded
// machine's peer still answers in time.
constexpr int TestRunOutWait = 1000;

// A link's protocol delays cut to a test's: no pause between bytes, and
// every wait for an answer as long as wait. The waits have room for a loaded
// machine, since a peer that answers ends them at once.
template <class TLink>
void ShortenLinkWaits(TLink& link, int wait = TestAnswerWait) {
  link.T0 = 1;
  link.T1 = wait;
  link.T2 = wait;
}

// Whether a line of the link's log holds text.
template <class TLink>
bool LinkLogHas(const TLink& link, const std::string& text) {
  const auto lines = link.LogLines();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The link's log, for a failure's message.
template <class TLink>
std::string LinkLogText(const TLink& link) {
  std::string text;
  for (const std::string& l : link.LogLines()) text += l + "\n";
  return text;
}

// A peer's wait until the link logged text, the step it waits for: a link
// keeps only its last packet, so a peer that must not speak before the
// program took its previous packet waits for the program, not for a time.
template <class TLink>
bool AwaitLinkLog(const serialpeer::TPtyPeer& peer, const TLink& link, const std::string& text,
                  int ms = serialpeer::LoadedMachineWait) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!LinkLogHas(link, text)) {
    if (peer.Stopped() || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
