/*
 * Emulates the module's serial protocol byte by byte, parses fault descriptions, and maps device
 * letters to data memory. Feed stamps each incoming byte with a time and passes it to Step. Step
 * first lets the processor catch up through Advance, then either starts a command in Command or
 * continues the parameter or data phase recorded in state_. Replies go through Answer, which
 * applies the exchange's fault to the first answer, or straight to Emit. Emit files every byte in
 * out_, kept sorted by due time, and TakeOutput drains it. A run command loads the last complete
 * download into an AvrMachine, and a download command drops that machine again.
 */
#include "tools/zqvsim/core/module_core.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "tools/zqvsim/core/avr_machine.h"

namespace zqvsim {

namespace {

// Command bytes; Command ignores anything in Idle outside kA1..kA9.
constexpr std::uint8_t kA1 = 0xA1, kA2 = 0xA2, kA3 = 0xA3, kA4 = 0xA4, kA5 = 0xA5, kA6 = 0xA6, kA7 = 0xA7, kA8 = 0xA8,
                       kA9 = 0xA9;

// Accepts a whole-string decimal, or hex after a leading "0x"/"0X", in 0..0x7FFFFFFF. A bare "0x"
// is read as decimal and fails at the 'x'.
bool ParseNumber(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // The end pointer must reach the terminator, so trailing text such as "12ms" is rejected.
  long v = (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? std::strtol(s.c_str() + 2, &end, 16)
                                                                         : std::strtol(s.c_str(), &end, 10);
  if (!end || *end != '\0' || v < 0 || v > 0x7FFFFFFF) return false;
  *out = static_cast<int>(v);
  return true;
}

// needsArg makes ParseFault require a number right after the kind word.
struct KindName {
  const char* name;
  FaultKind kind;
  bool needsArg;
};

// Looked up by the lowercased second word of a fault line, for example "a2 corrupt 0x40 *3".
constexpr KindName kKinds[] = {
    {"none", FaultKind::NoReply, false},
    {"late", FaultKind::Late, true},
    {"partial", FaultKind::Partial, true},
    {"badack", FaultKind::BadAck, false},
    {"status", FaultKind::Status, true},
    {"blockack", FaultKind::BlockAck, true},
    {"dropecho", FaultKind::DropEcho, false},
    {"third", FaultKind::Third, false},
    {"wrongsum", FaultKind::WrongSum, false},
    {"nosum", FaultKind::NoSum, false},
    {"unsupported", FaultKind::Unsupported, false},
    {"corrupt", FaultKind::Corrupt, true},
    {"stopafter", FaultKind::StopAfter, true},
    {"protected", FaultKind::Protected, false},
    {"length", FaultKind::Length, true},
    {"archive", FaultKind::Archive, true},
    {"badreply1", FaultKind::BadReply1, false},
    {"version", FaultKind::Version, true},
    {"delay4", FaultKind::Delay4, true},
    {"twice", FaultKind::Twice, false},
    {"noise", FaultKind::Noise, true},
};

// These kinds are never consumed per exchange. TakeFault skips them, and ReadProgram polls them
// through Sticky until ClearFaults. Die never reaches faults_, because AddFault diverts it.
bool IsSticky(FaultKind k) {
  return k == FaultKind::Corrupt || k == FaultKind::Protected || k == FaultKind::Length || k == FaultKind::Archive ||
         k == FaultKind::Die;
}

// Models 1, 3 and 5 share one device map, model 2 has its own, and every other model uses the
// third.
int Group(int model) {
  if (model == 1 || model == 3 || model == 5) return 1;
  if (model == 2) return 2;
  return 3;
}

}  // namespace

// Words are split on whitespace and lowercased, so "A5 LATE 200" and "a5 late 200" parse alike. A
// trailing "*N" sets the count, and *0 makes the fault apply to every exchange.
std::optional<Fault> ParseFault(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    for (auto& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.push_back(w);
  }
  auto fail = [&](const std::string& why) -> std::optional<Fault> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (words.empty()) return fail("empty fault");
  Fault f;
  if (words[0] == "die") {
    // Die takes no command byte, so f.command stays 0.
    if (words.size() != 2 || !ParseNumber(words[1], &f.arg)) return fail("usage: die BYTES");
    f.kind = FaultKind::Die;
    return f;
  }
  std::string c = words[0];
  if (c.rfind("0x", 0) == 0) c = c.substr(2);
  // Only a1..a9, with or without "0x", are accepted. "a0" fails the digit range check.
  if (c.size() != 2 || c[0] != 'a' || c[1] < '1' || c[1] > '9') return fail("unknown command " + words[0]);
  // For example, "a7" gives 0xA0 + 7 = 0xA7.
  f.command = static_cast<std::uint8_t>(0xA0 + (c[1] - '0'));
  if (words.size() < 2) return fail("missing fault kind");
  const KindName* kind = nullptr;
  for (const auto& k : kKinds)
    if (words[1] == k.name) kind = &k;
  if (!kind) return fail("unknown fault kind " + words[1]);
  f.kind = kind->kind;
  std::size_t i = 2;
  if (kind->needsArg) {
    if (i >= words.size() || !ParseNumber(words[i], &f.arg)) return fail("fault " + words[1] + " needs a number");
    ++i;
  }
  if (i < words.size() && words[i][0] == '*') {
    if (!ParseNumber(words[i].substr(1), &f.count)) return fail("bad count " + words[i]);
    ++i;
  }
  if (i != words.size()) return fail("unexpected " + words[i]);
  return f;
}

// start is the byte address of the area in data memory and bits is its size. SetInput addresses
// byte start + word. Group 1 K is 512 bits from byte 559, which is 64 bytes.
std::optional<BitArea> BitAreaOf(int model, char letter) {
  const int g = Group(model);
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'P':
      return BitArea{96, 128};
    case 'M':
      return g == 1 ? BitArea{271, 1024} : BitArea{243, 256};
    case 'F':
      return g == 1 ? BitArea{255, 128} : BitArea{235, 64};
    case 'S':
      return g == 1 ? BitArea{527, 256} : BitArea{307, 128};
    case 'K':
      return g == 1 ? BitArea{559, 512} : (g == 2 ? BitArea{323, 128} : BitArea{323, 512});
    default:
      return std::nullopt;
  }
}

// Program memory starts erased (0xFF) and data memory starts zeroed.
ModuleCore::ModuleCore(Profile profile) : profile_(profile), program_(kProgramSize, 0xFF), data_(kDataSize, 0x00) {}

ModuleCore::~ModuleCore() = default;

// running_ alone is not enough, because a run command sets it even when no program was ready.
bool ModuleCore::Executing() const { return running_ && machine_ && machine_->HasProgram() && !machine_->Halted(); }

void ModuleCore::Advance(Micros now) {
  if (!Executing()) {
    // While nothing executes, lastRun_ keeps up with the clock so that a later start does not
    // replay the idle time.
    lastRun_ = std::max(lastRun_, now);
    return;
  }
  if (now <= lastRun_) return;
  // The gap is capped at kMaxCatchUp, so a 50 ms gap runs only 20 ms worth of cycles.
  const Micros span = std::min(now - lastRun_, kMaxCatchUp);
  lastRun_ = now;
  machine_->Run(static_cast<std::uint64_t>(span) * (AvrMachine::kClockHz / 1000000));
}

std::uint8_t ModuleCore::ReadData(std::uint32_t addr) const {
  // Addresses wrap modulo 64 KiB. Bytes below DeviceEnd belong to the processor while it holds a
  // program.
  addr &= kDataSize - 1;
  if (machine_ && machine_->HasProgram() && addr < machine_->DeviceEnd()) return machine_->ReadDevice(addr);
  return data_[addr];
}

void ModuleCore::WriteData(std::uint32_t addr, std::uint8_t value) {
  addr &= kDataSize - 1;
  if (machine_ && machine_->HasProgram() && addr < machine_->DeviceEnd())
    machine_->WriteDevice(addr, value);
  else
    data_[addr] = value;
}

std::array<std::uint8_t, 5> ModuleCore::Outputs() const {
  std::array<std::uint8_t, 5> out{};
  // Without a program, all five ports read zero.
  if (machine_ && machine_->HasProgram())
    for (int p = 0; p < 5; ++p) out[static_cast<std::size_t>(p)] = machine_->Outputs(p);
  return out;
}

// The program is the first L bytes of program memory, L from bytes 8 and 9 (low byte first),
// and all of it must have come with the last download.
bool ModuleCore::ProgramReady() const {
  // A program counts only once at least the ten header bytes are stored.
  if (downloads_ == 0 || stored_ < 10) return false;
  // The length is little-endian. Bytes 0x34 and 0x12 give 0x1234 = 4660, so stored_ must be at
  // least 4660.
  const std::size_t length = program_[8] | (program_[9] << 8);
  return length >= 10 && length <= stored_;
}

void ModuleCore::StartProgram(bool reset, Micros t) {
  // Set even when nothing is ready, so Advance measures from this run command.
  lastRun_ = t;
  if (!ProgramReady()) return;  // never downloaded (or erased): nothing runs
  if (!machine_) {
    // The machine is created lazily and gets the pin levels SetInput recorded while there was
    // none.
    machine_ = std::make_unique<AvrMachine>();
    for (int p = 0; p < 5; ++p)
      for (int bit = 0; bit < 8; ++bit) machine_->SetInput(p, bit, (pins_[p] >> bit) & 1);
  }
  if (loadedDownload_ != downloads_ || !machine_->HasProgram()) {
    const std::size_t length = program_[8] | (program_[9] << 8);
    // Marked unloaded before Load, so a failed load is retried on the next run command instead of
    // counting as loaded.
    loadedDownload_ = -1;
    if (!machine_->Load(std::vector<std::uint8_t>(program_.begin(), program_.begin() + static_cast<long>(length))))
      return;
    loadedDownload_ = downloads_;
    // The keep area outlives the power-up; everything else starts cleared.
    auto [start, size] = KeepArea();
    // The keep bytes pass from the module's memory into the new processor.
    for (int i = 0; i < size; ++i) machine_->WriteDevice(static_cast<std::uint32_t>(start + i), data_[start + i]);
  } else if (reset || !running_ || machine_->Halted()) {
    machine_->Reset();
  }
}

// A new download replaces the program: the processor's memory goes back to the module's own.
void ModuleCore::DropMachine() {
  if (machine_ && machine_->HasProgram()) {
    // Device bytes are copied back first, so ReadData after the drop still returns the program's
    // last values.
    const std::uint32_t end = std::min<std::uint32_t>(machine_->DeviceEnd(), kDataSize);
    for (std::uint32_t a = 0; a < end; ++a) data_[a] = machine_->ReadDevice(a);
  }
  machine_.reset();
  loadedDownload_ = -1;
}

void ModuleCore::AddFault(const Fault& fault) {
  // Die is kept only as a byte countdown for Step, and a later die replaces an earlier one.
  if (fault.kind == FaultKind::Die) {
    dieAfter_ = fault.arg;
    return;
  }
  faults_.push_back(fault);
}

void ModuleCore::ClearFaults() {
  faults_.clear();
  dieAfter_ = -1;
}

std::optional<Fault> ModuleCore::TakeFault(std::uint8_t command) {
  // The first matching entry in insertion order wins.
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->command != command || IsSticky(it->kind)) continue;
    Fault f = *it;
    // A count of 0 is never decremented, so that entry matches forever. A count of 3 serves three
    // exchanges and is then erased.
    if (it->count > 0 && --it->count == 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

std::optional<int> ModuleCore::Sticky(FaultKind kind) const {
  for (const auto& f : faults_)
    if (f.kind == kind) return f.arg;
  return std::nullopt;
}

std::uint16_t ModuleCore::StoredSum() const {
  unsigned sum = 0;
  // Only the bytes written by the last download are summed, wrapping to 16 bits.
  for (std::size_t i = 0; i < stored_; ++i) sum += program_[i];
  return static_cast<std::uint16_t>(sum);
}

std::pair<int, int> ModuleCore::KeepArea() const {
  BitArea k = *BitAreaOf(profile_.model, 'K');
  return {k.start, k.bits / 8};
}

bool ModuleCore::SetInput(const std::string& device, bool on, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // "P0:3" is the shortest accepted form: a letter, a word number, a colon and a bit.
  if (device.size() < 4) return fail("bad device " + device);
  auto area = BitAreaOf(profile_.model, device[0]);
  auto colon = device.find(':');
  if (!area || colon == std::string::npos) return fail("bad device " + device);
  int word = 0, bit = 0;
  if (!ParseNumber(device.substr(1, colon - 1), &word) || !ParseNumber(device.substr(colon + 1), &bit) || bit > 7)
    return fail("bad device " + device);
  // For example, P has 128 bits, so P15:7 is the last bit it accepts.
  if (word * 8 + bit >= area->bits) return fail("device outside its area " + device);
  const bool pin = std::toupper(static_cast<unsigned char>(device[0])) == 'P' && word < 5;
  if (pin) {
    // Port words are driven on the processor's pins; the program reads them into P.
    pins_[word] = static_cast<std::uint8_t>(on ? (pins_[word] | (1u << bit)) : (pins_[word] & ~(1u << bit)));
    if (machine_) machine_->SetInput(word, bit, on);
    // With a loaded program, the pin alone carries the level and the program copies it into P
    // itself. Without one, the bit is written into data memory below.
    if (machine_ && machine_->HasProgram()) return true;
  }
  const std::uint32_t addr = static_cast<std::uint32_t>(area->start + word);
  const std::uint8_t byte = ReadData(addr);
  WriteData(addr, static_cast<std::uint8_t>(on ? (byte | (1u << bit)) : (byte & ~(1u << bit))));
  return true;
}

bool ModuleCore::Quiet() const {
  return (profile_.model == 1 && profile_.firmware >= 13) || (profile_.model == 4 && profile_.firmware >= 53);
}

bool ModuleCore::EchoActive(Echoing what) const {
  switch (profile_.echo) {
    case EchoData::On:
      return true;
    case EchoData::Off:
      return false;
    case EchoData::Auto:
      break;
  }
  // Only Auto reaches this point.
  const bool ext = profile_.extended;
  switch (what) {
    case Echoing::Download:
      return ext || !Quiet();
    case Echoing::ReadBack:
      return ext || (!Quiet() && a1Seen_);
    case Echoing::DeviceWord:
      return !Quiet() && (ext || a1Seen_);
  }
  return false;
}

void ModuleCore::Emit(std::vector<std::uint8_t> bytes, Micros t, bool answer) {
  // Echoes (answer false) skip replyDelay.
  Micros base = t + (answer ? profile_.replyDelay : 0);
  for (auto b : bytes) {
    // With pacing, bytes queue one wire time apart. Three bytes at t = 1000 with lastOut_ = 0 are
    // due at 1521, 2042 and 2563.
    Micros at = profile_.pace ? std::max(base, lastOut_) + kByteTime : base;
    lastOut_ = std::max(lastOut_, at);
    // Counting scheduled output as activity keeps idleReset from ending an exchange while its
    // answer is still going out.
    lastActivity_ = std::max(lastActivity_, at);
    auto pos = out_.end();
    while (pos != out_.begin() && std::prev(pos)->at > at) --pos;
    out_.insert(pos, Out{at, b});
  }
}

void ModuleCore::Answer(std::vector<std::uint8_t> bytes, Micros t) {
  // Only the first answer of an exchange is altered. Later emits, such as block acknowledgements,
  // pass unchanged.
  if (!answered_ && fault_) {
    switch (fault_->kind) {
      case FaultKind::Late:
        t += static_cast<Micros>(fault_->arg) * 1000;
        break;
      case FaultKind::Partial:
        if (bytes.size() > static_cast<std::size_t>(fault_->arg)) bytes.resize(fault_->arg);
        break;
      case FaultKind::BadAck:
        std::fill(bytes.begin(), bytes.end(), 0x55);
        break;
      case FaultKind::Twice: {
        const std::vector<std::uint8_t> copy = bytes;
        bytes.insert(bytes.end(), copy.begin(), copy.end());
        break;
      }
      case FaultKind::Noise:
        for (int i = 0; i < fault_->arg; ++i) {
          // A linear congruential step. Bits 16 to 23 of each state become one noise byte, and the
          // sequence continues across exchanges.
          noise_ = noise_ * 1103515245u + 12345u;
          bytes.push_back(static_cast<std::uint8_t>(noise_ >> 16));
        }
        break;
      default:
        break;
    }
  }
  answered_ = true;
  Emit(std::move(bytes), t);
}

std::vector<std::uint8_t> ModuleCore::TakeOutput(Micros now) {
  std::vector<std::uint8_t> got;
  // out_ is sorted, so popping stops at the first byte not yet due.
  while (!out_.empty() && out_.front().at <= now) {
    got.push_back(out_.front().byte);
    out_.pop_front();
  }
  return got;
}

std::optional<Micros> ModuleCore::NextOutputTime() const {
  if (out_.empty()) return std::nullopt;
  return out_.front().at;
}

void ModuleCore::Feed(const std::uint8_t* bytes, std::size_t count, Micros now) {
  for (std::size_t i = 0; i < count; ++i) {
    // With pacing, two bytes fed at now = 0 with lastIn_ = 0 arrive at 521 and 1042, and the
    // module acts on them at those times.
    Micros t = profile_.pace ? std::max(now, lastIn_) + kByteTime : now;
    lastIn_ = t;
    Step(bytes[i], t);
  }
}

std::vector<std::uint8_t> ModuleCore::WordEcho(int word) const {
  // Big-endian. With the extended framing, 0x0102 echoes as 01 02 01 02.
  std::uint8_t hi = static_cast<std::uint8_t>(word >> 8), lo = static_cast<std::uint8_t>(word);
  if (profile_.extended) return {hi, lo, hi, lo};
  return {hi, lo};
}

std::uint8_t ModuleCore::ReadProgram(std::uint32_t addr) const {
  addr &= kProgramSize - 1;
  unsigned length = program_[8] | (program_[9] << 8);
  // A Length fault replaces bytes 8 and 9 and also moves the two archive bytes, which sit right
  // after the program.
  if (auto v = Sticky(FaultKind::Length)) {
    if (addr == 8) return static_cast<std::uint8_t>(*v);
    if (addr == 9) return static_cast<std::uint8_t>(*v >> 8);
    length = static_cast<unsigned>(*v) & 0xFFFF;
  }
  if (Sticky(FaultKind::Protected) && (addr == length || addr == length + 1)) return 0xFF;
  if (auto v = Sticky(FaultKind::Archive)) {
    if (addr == length) return static_cast<std::uint8_t>(*v);
    if (addr == length + 1) return static_cast<std::uint8_t>(*v >> 8);
  }
  std::uint8_t b = program_[addr];
  // Only the single address arg reads inverted.
  if (auto v = Sticky(FaultKind::Corrupt); v && static_cast<std::uint32_t>(*v) == addr) b ^= 0xFF;
  return b;
}

void ModuleCore::Step(std::uint8_t b, Micros t) {
  // A dead module ignores every byte from then on.
  if (dead_) return;
  if (dieAfter_ >= 0) {
    // After "die 2", two more bytes are handled and the third kills the module, dropping any
    // answer still queued.
    if (dieAfter_ == 0) {
      dead_ = true;
      out_.clear();
      return;
    }
    --dieAfter_;
  }
  Advance(t);
  // After a long silence, an unfinished exchange is abandoned and this byte is treated as a new
  // command. param_ is cleared again when Command starts.
  if (state_ != State::Idle && t - lastActivity_ > profile_.idleReset) state_ = State::Idle;
  lastActivity_ = std::max(lastActivity_, t);

  switch (state_) {
    case State::Idle:
      Command(b, t);
      return;
    case State::A4Addr: {
      param_.push_back(b);
      if (param_.size() < 2) return;
      // Parameters arrive high byte first.
      const int addr = (param_[0] << 8) | param_[1];
      std::vector<std::uint8_t> reply;
      // Model 10 neither acknowledges 0xA4 nor echoes the address, and just sends the two data
      // bytes.
      if (profile_.model != 10 && EchoActive(Echoing::DeviceWord)) reply = {param_[0], param_[1]};
      reply.push_back(ReadData(static_cast<std::uint32_t>(addr)));
      reply.push_back(ReadData(static_cast<std::uint32_t>(addr + 1)));
      Answer(reply, t);
      state_ = State::Idle;
      return;
    }
    case State::A1Count: {
      param_.push_back(b);
      if (param_.size() < 2) return;
      blocks_ = (param_[0] << 8) | param_[1];
      // Only kA2 means the erase succeeded and opens the data phase. Any other status leaves the
      // module idle, so the following bytes are parsed as commands.
      std::uint8_t status = Has(FaultKind::Status) ? static_cast<std::uint8_t>(fault_->arg) : kA2;
      std::vector<std::uint8_t> reply = WordEcho(blocks_);
      reply.push_back(status);
      Answer(reply, t);
      state_ = State::Idle;
      // Runs after Idle is set, so StartData decides whether the data phase opens.
      if (status == kA2) StartData(t);
      return;
    }
    case State::A1Data: {
      if (perByte_) {
        // Model 2 stores bytes in arrival order and answers each one with its echo and kA1.
        program_[pos_] = b;
        ++pos_;
        stored_ = pos_;
        Emit({b, kA1}, t);
        if (pos_ >= blockLen_) state_ = State::Idle;
        return;
      }
      const int k = pos_;
      // With unit_ 2 each program byte is sent twice, and only the even copies are stored.
      if (unit_ == 1 || k % 2 == 0) {
        int off = k / unit_;
        // For example, block 0 with 256-byte blocks: incoming byte 4 gives offset 2, which
        // reversed becomes 253.
        if (reverse_) off = blockLen_ - 1 - off;
        const std::size_t addr = static_cast<std::size_t>(block_) * blockLen_ + off;
        // Addresses past program memory are dropped but still counted and echoed.
        if (addr < kProgramSize) {
          program_[addr] = b;
          stored_ = std::max(stored_, addr + 1);
        }
      }
      if (echoData_ && !(Has(FaultKind::DropEcho) && block_ == 0 && k == 0)) Emit({b}, t, false);
      // Each block takes blockLen_ * unit_ incoming bytes.
      if (++pos_ < blockLen_ * unit_) return;
      if (!(Has(FaultKind::BlockAck) && fault_->arg == block_)) Emit({kA1}, t);
      pos_ = 0;
      if (++block_ >= blocks_) state_ = State::Idle;
      return;
    }
    case State::A2End:
    case State::A2Start: {
      // The end word arrives first and the start word second, each answered with its echo and kA2.
      param_.push_back(b);
      if (param_.size() < 2) return;
      const int word = (param_[0] << 8) | param_[1];
      param_.clear();
      std::vector<std::uint8_t> reply = WordEcho(word);
      reply.push_back(kA2);
      Emit(reply, t);
      if (state_ == State::A2End) {
        endWord_ = word;
        state_ = State::A2Start;
        return;
      }
      startWord_ = word;
      // Words are two bytes. End 0x10 and start 0x08 fetch 16 bytes, addresses 16 to 31. An end at
      // or below the start fetches nothing.
      toFetch_ = 2 * (endWord_ - startWord_);
      fetched_ = 0;
      state_ = toFetch_ > 0 ? State::A2Fetch : State::Idle;
      return;
    }
    case State::A2Fetch: {
      // Once silent, incoming bytes are still counted, so the exchange ends on schedule.
      const bool silent = Has(FaultKind::StopAfter) && fetched_ >= fault_->arg;
      if (!silent) {
        std::vector<std::uint8_t> reply;
        if (EchoActive(Echoing::ReadBack) && !(Has(FaultKind::DropEcho) && fetched_ == 0)) reply.push_back(b);
        // Every incoming byte pulls exactly one program byte.
        reply.push_back(ReadProgram(static_cast<std::uint32_t>(2 * startWord_ + fetched_)));
        Emit(reply, t);
      }
      if (++fetched_ >= toFetch_) state_ = State::Idle;
      return;
    }
    case State::A8Count: {
      param_.push_back(b);
      if (param_.size() < 2) return;
      const int words = (param_[0] << 8) | param_[1];
      Emit(WordEcho(words), t);
      if (!Has(FaultKind::NoSum)) {
        unsigned sum = 0;
        // The sum covers 2*words bytes, capped at program memory. Only its low 16 bits go out,
        // high byte first, 10 ms after the echo.
        const std::size_t n = std::min<std::size_t>(2u * words, kProgramSize);
        for (std::size_t i = 0; i < n; ++i) sum += program_[i];
        if (Has(FaultKind::WrongSum)) ++sum;
        Emit({static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)}, t + 10000);
      }
      state_ = State::Idle;
      return;
    }
    case State::A9Param: {
      param_.push_back(b);
      if (param_.size() < 2) return;
      auto [start, size] = KeepArea();
      // Clearing goes through WriteData, so it hits the processor's memory when a program holds
      // the keep area.
      for (int i = 0; i < size; ++i) WriteData(static_cast<std::uint32_t>(start + i), 0);
      std::vector<std::uint8_t> reply = WordEcho((param_[0] << 8) | param_[1]);
      reply.push_back(kA9);
      reply.push_back(kA9);
      Emit(reply, t + 5000);
      state_ = State::Idle;
      return;
    }
  }
}

void ModuleCore::StartData(Micros t) {
  perByte_ = false;
  reverse_ = false;
  echoData_ = false;
  block_ = 0;
  pos_ = 0;
  // The block layout depends on the model. Models not listed set no layout, and their data bytes
  // are then read as commands.
  switch (profile_.model) {
    case 1:
    case 3:
    case 5:
      blockLen_ = 256;
      unit_ = 2;
      reverse_ = profile_.firmware < 12;
      echoData_ = profile_.firmware < 12 || EchoActive(Echoing::Download);
      break;
    case 4:
      blockLen_ = 128;
      unit_ = 2;
      echoData_ = EchoActive(Echoing::Download);
      break;
    case 10:
      blockLen_ = 128;
      unit_ = 1;
      break;
    case 2:
      perByte_ = true;
      unit_ = 1;
      // For model 2, blocks_ counts words, so the whole transfer is a single block of 2*blocks_
      // bytes.
      blockLen_ = std::min<int>(2 * blocks_, static_cast<int>(kProgramSize));
      if (blockLen_ > 0) state_ = State::A1Data;
      return;
    default:
      return;
  }
  // A count of zero ends the download at once, leaving the program erased.
  if (blocks_ > 0) state_ = State::A1Data;
}

void ModuleCore::Command(std::uint8_t b, Micros t) {
  if (b < kA1 || b > kA9) return;
  // Set by a Third fault: one further 0xA8 is swallowed, and the next one is answered normally.
  if (b == kA8 && a8Skip_ > 0) {
    --a8Skip_;
    return;
  }
  command_ = b;
  answered_ = false;
  param_.clear();
  // Each command consumes at most one fault.
  fault_ = TakeFault(b);
  // With no reply, the module stays Idle.
  if (Has(FaultKind::NoReply)) return;
  const bool ext = profile_.extended;
  switch (b) {
    case kA3: {
      // The version goes out as one byte, so only its low 8 bits are sent.
      const std::uint8_t v = static_cast<std::uint8_t>(Has(FaultKind::Version) ? fault_->arg : profile_.firmware);
      std::vector<std::uint8_t> reply =
          ext ? std::vector<std::uint8_t>{kA3, kA3, kA3, v} : std::vector<std::uint8_t>{kA3, kA3, v};
      if (Has(FaultKind::BadReply1)) reply[1] = 0x00;
      if (ext && Has(FaultKind::Delay4)) {
        reply.pop_back();
        Answer(reply, t);
        // The late fourth byte bypasses Answer, so it is neither truncated nor repeated by the
        // first-answer faults.
        Emit({v}, t + static_cast<Micros>(fault_->arg) * 1000);
      } else {
        Answer(reply, t);
      }
      return;
    }
    case kA5:
    case kA6:
    case kA7: {
      std::vector<std::uint8_t> reply{b, b};
      if (ext && profile_.thirdRunAck) reply.push_back(b);
      Answer(reply, t);
      if (b == kA7) {
        running_ = false;
      } else {
        // Only 0xA6 forces a reset. StartProgram still reloads when the download changed,
        // whichever command runs it.
        StartProgram(b == kA6, t);
        running_ = true;
        if (b == kA6) ++resets_;
      }
      return;
    }
    case kA4:
      if (profile_.model != 10) Answer({kA4, kA4}, t);
      state_ = State::A4Addr;
      return;
    case kA1:
      a1Seen_ = true;
      // The download command erases the module at once: the program comes off the processor
      // and the module stands still until a run command starts what is written next, also
      // when the download goes no further.
      DropMachine();
      running_ = false;
      // Raising downloads_ makes the next StartProgram load a fresh program.
      ++downloads_;
      std::fill(program_.begin(), program_.end(), 0xFF);
      stored_ = 0;
      Answer(ext ? std::vector<std::uint8_t>{kA1, kA1, kA1} : std::vector<std::uint8_t>{kA1, kA1}, t);
      state_ = State::A1Count;
      return;
    case kA2:
      Answer(ext ? std::vector<std::uint8_t>{kA2, kA2, kA2} : std::vector<std::uint8_t>{kA2, kA2}, t);
      state_ = State::A2End;
      return;
    case kA8:
      if (Has(FaultKind::Third)) {
        a8Skip_ = 1;  // this one and the next go unanswered
        return;
      }
      Answer({kA8, kA8}, t);
      state_ = State::A8Count;
      return;
    case kA9:
      if (Has(FaultKind::Unsupported)) {
        // The module stays Idle, so the parameter bytes that follow are parsed as commands.
        Answer({0x00, 0x00}, t);
        return;
      }
      Answer(ext ? std::vector<std::uint8_t>{kA9, kA9, kA9} : std::vector<std::uint8_t>{kA9, kA9}, t);
      state_ = State::A9Param;
      return;
    default:
      return;
  }
}

}  // namespace zqvsim
