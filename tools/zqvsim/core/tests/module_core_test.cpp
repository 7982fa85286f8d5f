// The simulated module driven by the studio's link in the same process (virtual time):
// transcripts of the identity, run and device-word commands per model and framing, the
// faults that can be injected into them, and the control channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "link/device.h"
#include "link/module_commands.h"
#include "tools/zqvsim/core/control_commands.h"
#include "tools/zqvsim/core/sim_port.h"

namespace zqvsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gathers one studio link over one simulated module in virtual time: the constructor builds the
// core from the profile, gives the link a port factory that wraps that core and clock, then opens
// the device, which is what makes the link ask for its port.
struct Bench {
  explicit Bench(Profile p) : core(p) {
    // The factory ignores its int argument and records a non-owning pointer to the port it hands
    // over, so sim stays null until the link calls it.
    link = std::make_unique<plclink::Link>(plclink::LinkConfig{}, choice, [this](int) {
      auto port = std::make_unique<SimPort>(core, clock);
      sim = port.get();
      return port;
    });
    device = std::make_unique<plclink::Device>(*link, messages, status, language);
    device->OpenPort();
  }
  // Swapping with an empty vector returns what the studio wrote since the last call and empties
  // the record, so each check sees only the bytes of the steps just before it.
  Bytes Sent() {
    Bytes out;
    out.swap(sim->written);
    return out;
  }
  // The text of each message the device has shown, in the order shown.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages.shown) t.push_back(m.text);
    return t;
  }
  // Declared before link and device, core and clock are built first and destroyed last, so the
  // port the link holds never outlives the core and clock it refers to.
  ModuleCore core;
  SimClock clock;
  SimPort* sim = nullptr;
  platform::RecordingMessageSink messages;
  platform::RecordingStatusPort status;
  plclink::FixedPortChoice choice;
  plclink::FixedLanguage language;
  std::unique_ptr<plclink::Link> link;
  std::unique_ptr<plclink::Device> device;
};

// Firmware version per model and framing; model 1 gets 12 plain or 30 extended, and every model
// not listed, such as 3 and 5, gets 30.
int FirmwareOf(int model, bool extended) {
  switch (model) {
    case 1:
      return extended ? 30 : 12;  // the extended framing needs a version above 20
    case 2:
      return 120;
    case 4:
      return 60;
    case 10:
      return 150;
    default:
      return 30;
  }
}

// Twelve cases, six models by two framings, each checked for the identity exchange, the run, stop
// and reset commands and a device-word read; a false result from these link calls goes with no
// message shown, the outcome every case here expects.
TEST(SimTranscript, IdentityRunAndDeviceWordPerModelAndFraming) {
  for (int model : {1, 2, 3, 4, 5, 10}) {
    for (bool extended : {false, true}) {
      SCOPED_TRACE("model " + std::to_string(model) + (extended ? " extended" : " plain"));
      Profile p;
      p.model = model;
      p.firmware = FirmwareOf(model, extended);
      p.extended = extended;
      Bench b(p);
      const auto m = static_cast<std::int16_t>(model);

      // The model check sends only 0xA3; from the answer the link sets its extra acknowledgement
      // flag (extended framing) and its echo flag (extended, except models 1 and 4).
      EXPECT_FALSE(plclink::CheckModuleModel(*b.device, m));
      EXPECT_EQ(b.Sent(), Bytes{0xA3});
      EXPECT_EQ(b.link->ExtraAckByte(), extended);
      EXPECT_EQ(b.link->DataEchoMode(), extended && model != 1 && model != 4);

      EXPECT_FALSE(plclink::SendCommand(*b.device, 0xA5));
      EXPECT_TRUE(b.core.running());
      EXPECT_FALSE(plclink::SendCommand(*b.device, 0xA7));
      EXPECT_FALSE(b.core.running());
      // Each reset command 0xA6 adds one to the core's reset count.
      EXPECT_FALSE(plclink::SendCommand(*b.device, 0xA6));
      EXPECT_EQ(b.core.resets(), 1);
      EXPECT_EQ(b.Sent(), (Bytes{0xA5, 0xA7, 0xA6}));

      // The word is stored low byte first: 0x34 at 0x0263 and 0x12 at 0x0264, so ReadBytes gives
      // them in that order, while the read command 0xA4 sends the address high byte first, 0x02
      // then 0x63.
      b.core.data()[0x0263] = 0x34;
      b.core.data()[0x0264] = 0x12;
      ASSERT_FALSE(b.link->ReadDeviceWord(m, 0x0263));
      EXPECT_EQ(b.link->ReadBytes()[0], 0x34);
      EXPECT_EQ(b.link->ReadBytes()[1], 0x12);
      EXPECT_EQ(b.Sent(), (Bytes{0xA4, 0x02, 0x63}));
      EXPECT_TRUE(b.messages.shown.empty());
    }
  }
}

TEST(SimTranscript, EchoOfDeviceWordFollowsTheDownloadHistory) {
  // A model-3 module echoes once it has seen a download command; the studio, which set its
  // echo flag at the start of that download, reads the word through the echo framing.
  Profile p;
  p.model = 3;
  p.firmware = 30;
  Bench b(p);
  b.core.data()[100] = 0x5A;
  ASSERT_FALSE(b.link->ReadDeviceWord(3, 100));
  EXPECT_EQ(b.link->ReadBytes()[0], 0x5A);
  const std::uint8_t start[] = {0xA1, 0x00, 0x00};
  // Feeding the core directly keeps the studio out of this download; the link is then flushed and
  // its echo flag set by hand to match what the module now does.
  b.core.Feed(start, 3, b.clock.now);  // the module sees a download of no blocks
  b.link->Flush();
  b.link->SetDataEchoMode(true);
  ASSERT_FALSE(b.link->ReadDeviceWord(3, 100));
  EXPECT_EQ(b.link->ReadBytes()[0], 0x5A);
}

TEST(SimControl, StateIsStoppedFromADownloadUntilTheNextRun) {
  // A download takes the program off the processor, the erase that fails included: the
  // module stands still until the run command starts the new program.
  for (int status : {0xA2, 0xBB}) {
    // 0xA2 is the plain erase answer; 0xBB is forced by a fault on the download command, and the
    // module must stop in both cases.
    SCOPED_TRACE(status);
    ModuleCore core(Profile{});
    bool quit = false;
    const std::uint8_t run[] = {0xA5}, erase[] = {0xA1, 0x00, 0x01};
    core.Feed(run, 1, 0);
    EXPECT_EQ(RunControl(core, "state", &quit), "ok running");
    if (status != 0xA2) {
      EXPECT_EQ(RunControl(core, "fault A1 status 0xBB", &quit), "ok");
    }
    core.Feed(erase, 3, 1000);
    EXPECT_EQ(RunControl(core, "state", &quit), "ok stopped");
    // The run is fed long after the erase, at 900000 µs.
    core.Feed(run, 1, 900000);
    EXPECT_EQ(RunControl(core, "state", &quit), "ok running");
  }
}

TEST(SimControl, ADownloadAbandonedAfterItsCommandLeavesTheModuleErasedAndStopped) {
  // A model-10 download of one block holding a program that loops for ever; bytes 8 and 9
  // (jumped over) carry its length, 12.
  const std::uint16_t words[] = {0xC004, 0x0000, 0x0000, 0x0000, 0x000C, 0xCFFF};
  // The six words go out low byte first, giving 12 program bytes, and resize pads the command to a
  // single 128-byte block of 0xFF.
  Bytes download = {0xA1, 0x00, 0x01};
  for (std::uint16_t w : words) {
    download.push_back(static_cast<std::uint8_t>(w));
    download.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  download.resize(3 + 128, 0xFF);
  ModuleCore core(Profile{});
  bool quit = false;
  const std::uint8_t run[] = {0xA5}, erase[] = {0xA1};
  core.Feed(download.data(), download.size(), 0);
  core.Feed(run, 1, 1000);
  core.Advance(5000);
  ASSERT_TRUE(core.Executing());
  EXPECT_EQ(RunControl(core, "program", &quit), "ok 80 762A");

  // The studio gives up right after the download command: no block-count word follows.
  core.Feed(erase, 1, 10000);
  // The bare download command alone stops the module, although no block count follows it.
  EXPECT_EQ(RunControl(core, "state", &quit), "ok stopped");
  EXPECT_FALSE(core.Executing());
  EXPECT_EQ(RunControl(core, "program", &quit), "ok 0 0000");
  // Every byte of the program area is left erased to 0xFF.
  EXPECT_TRUE(std::all_of(core.program().begin(), core.program().end(), [](std::uint8_t b) { return b == 0xFF; }));
  // Once the exchange has lapsed, a run command is acknowledged and finds nothing to run.
  core.Feed(run, 1, 10000 + core.profile().idleReset + 1000);
  // Running with nothing loaded: the state says running while Executing stays false.
  EXPECT_EQ(RunControl(core, "state", &quit), "ok running");
  EXPECT_FALSE(core.Executing());
}

TEST(SimFaults, IdentityAndRunFaultsEndInTheirResults) {
  // Each fault spec with its framing and the version GetModuleVersion must report: -1 for every
  // missing, late, partial or wrong answer; in plain framing a version fault is passed through as
  // given; in extended framing a 400 delay still reads 150, while a 3000 delay or version 20 reads
  // 0xA3.
  struct Case {
    const char* fault;
    bool extended;
    int version;  // expected GetModuleVersion
  } cases[] = {
      {"A3 none", false, -1},         {"A3 late 3000", false, -1},    {"A3 partial 2", false, -1},
      {"A3 badreply1", false, -1},    {"A3 version 149", false, 149}, {"A3 delay4 400", true, 150},
      {"A3 delay4 3000", true, 0xA3}, {"A3 version 20", true, 0xA3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Profile p;
    p.extended = c.extended;
    Bench b(p);
    b.core.AddFault(*ParseFault(c.fault, nullptr));
    EXPECT_EQ(b.link->GetModuleVersion(), c.version);
    // The fault is used up: the next exchange is sound (late bytes are flushed first).
    b.clock.now += 5 * 1000 * 1000;
    // Five virtual seconds later, with the fault spent, the default profile reads as 150 and the
    // framing flag is set again.
    EXPECT_EQ(b.link->GetModuleVersion(), 150);
    EXPECT_EQ(b.link->ExtraAckByte(), c.extended);
  }

  // A7 is failed for two exchanges by "*2", so its third send succeeds; SendCommand returns true
  // for each failure, and each failure shows one message: one bad acknowledgement, then two
  // time-outs.
  Bench b(Profile{});
  b.core.AddFault(*ParseFault("A5 badack", nullptr));
  b.core.AddFault(*ParseFault("A7 none *2", nullptr));
  EXPECT_TRUE(plclink::SendCommand(*b.device, 0xA5));
  EXPECT_TRUE(plclink::SendCommand(*b.device, 0xA7));
  EXPECT_TRUE(plclink::SendCommand(*b.device, 0xA7));
  EXPECT_FALSE(plclink::SendCommand(*b.device, 0xA7));
  EXPECT_EQ(b.Texts(), (std::vector<std::string>{"RS232C incorrect Error !!! Check Cable or Power ",
                                                 "RS232C Time Out Error !!! Check Cable or Power ",
                                                 "RS232C Time Out Error !!! Check Cable or Power "}));
}

// "twice" doubles the usual two-byte answer to four bytes; "noise 70" appends 70 bytes after it,
// 72 in all, and more than 30 distinct values among them show they vary; the third feed finds both
// faults spent.
TEST(SimFaults, AnAnswerSentTwiceOrFollowedByNoise) {
  ModuleCore core;
  core.AddFault(*ParseFault("A5 twice", nullptr));
  core.AddFault(*ParseFault("A7 noise 70", nullptr));
  const std::uint8_t run = 0xA5, stop = 0xA7;
  core.Feed(&run, 1, 0);
  EXPECT_EQ(core.TakeOutput(0), (Bytes{0xA5, 0xA5, 0xA5, 0xA5}));
  core.Feed(&stop, 1, 10);
  const Bytes noisy = core.TakeOutput(10);
  ASSERT_EQ(noisy.size(), 72u);
  EXPECT_EQ(Bytes(noisy.begin(), noisy.begin() + 2), (Bytes{0xA7, 0xA7}));
  EXPECT_GT(std::set<std::uint8_t>(noisy.begin() + 2, noisy.end()).size(), 30u);
  core.Feed(&stop, 1, 20);
  EXPECT_EQ(core.TakeOutput(20), (Bytes{0xA7, 0xA7}));
}

// In extended framing an extra third run acknowledgement must neither fail the run nor leave a
// byte that spoils the following version read.
TEST(SimFaults, ExtendedThirdRunAcknowledgementIsHarmless) {
  Profile p;
  p.extended = true;
  p.thirdRunAck = true;
  Bench b(p);
  EXPECT_FALSE(plclink::SendCommand(*b.device, 0xA5));
  EXPECT_EQ(b.link->GetModuleVersion(), 150);
}

// "die 1" lets one exchange through and then the module answers nothing.
TEST(SimFaults, DeadModuleAnswersNothing) {
  Bench b(Profile{});
  b.core.AddFault(*ParseFault("die 1", nullptr));
  EXPECT_EQ(b.link->GetModuleVersion(), 150);
  EXPECT_EQ(b.link->GetModuleVersion(), -1);
  EXPECT_TRUE(b.core.dead());
}

TEST(SimFaults, ParserRefusesMalformedSpecs) {
  for (const char* bad : {"", "A0 none", "B3 none", "A3 sleep", "A3 late", "A3 late soon", "A3 none *x",
                          "A3 none extra", "die", "die -1"}) {
    std::string error;
    EXPECT_FALSE(ParseFault(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // Hex is accepted for the command and the argument (0x10 becomes 16), and "*0" gives a count of
  // 0.
  auto f = ParseFault("0xA2 corrupt 0x10 *0", nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->command, 0xA2);
  EXPECT_EQ(f->kind, FaultKind::Corrupt);
  EXPECT_EQ(f->arg, 16);
  EXPECT_EQ(f->count, 0);
}

TEST(SimControl, MemoryInputsProfileAndErrors) {
  ModuleCore core(Profile{});
  bool quit = false;
  // Address 0x263 is 611 decimal, so the peek returns the two poked bytes and a third, untouched
  // 00.
  EXPECT_EQ(RunControl(core, "poke 0x263 34 12", &quit), "ok");
  EXPECT_EQ(RunControl(core, "peek 611 3", &quit), "ok 34 12 00");
  // Input P0:3 sets bit 3 of byte 96 (0x08) and P1:0 sets bit 0 of byte 97; clearing P0:3 brings
  // byte 96 back to 00.
  EXPECT_EQ(RunControl(core, "input P0:3 1", &quit), "ok");
  EXPECT_EQ(RunControl(core, "input P1:0 1", &quit), "ok");
  EXPECT_EQ(RunControl(core, "peek 96 2", &quit), "ok 08 01");
  EXPECT_EQ(RunControl(core, "input P0:3 0", &quit), "ok");
  EXPECT_EQ(RunControl(core, "peek 96 1", &quit), "ok 00");
  EXPECT_EQ(RunControl(core, "program", &quit), "ok 0 0000");
  EXPECT_EQ(RunControl(core, "state", &quit), "ok stopped");
  EXPECT_EQ(RunControl(core, "outputs", &quit), "ok 00 00 00 00 00");  // no program, nothing driven
  EXPECT_EQ(
      RunControl(core, "profile model 4 firmware 52 extended 1", &quit).rfind("ok model 4 firmware 52 extended 1", 0),
      0u);
  EXPECT_EQ(core.profile().model, 4);
  EXPECT_EQ(RunControl(core, "fault A9 unsupported *3", &quit), "ok");
  EXPECT_EQ(RunControl(core, "fault clear", &quit), "ok");
  for (const char* bad : {"peek", "peek 65535 2", "poke 10 zz", "input Q0:1 1", "input P16:0 1", "input P0:8 1",
                          "profile model", "profile model 0", "profile model 6", "profile model 11",
                          "profile model 255", "profile colour red", "fault A3", "outputs 2", "jump"}) {
    // Every malformed line, out-of-range value or unknown word gets a reply that starts with
    // "error", and none of them sets quit.
    EXPECT_EQ(RunControl(core, bad, &quit).rfind("error", 0), 0u) << bad;
  }
  EXPECT_FALSE(quit);
  EXPECT_EQ(RunControl(core, "quit", &quit), "ok bye");
  EXPECT_TRUE(quit);
}

TEST(SimControl, RandomLinesNeverCrashTheInterpreter) {
  ModuleCore core(Profile{});
  std::uint32_t seed = 12345;
  // A fixed-seed linear congruential generator keeps the 2000 random lines the same on every run.
  auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
  const char* words[] = {"peek",  "poke", "input", "fault",        "profile", "program", "A1",    "A2", "none", "0x",
                         "65535", "-1",   "P0:7",  "999999999999", "*",       "corrupt", "model", "1",  ""};
  for (int i = 0; i < 2000; ++i) {
    std::string line;
    // Zero to five tokens, each followed by a space; one token in five is a single random byte,
    // and the rest come from the word list, the empty word included.
    int n = next() % 6;
    for (int j = 0; j < n; ++j) {
      if (next() % 5 == 0) {
        line += static_cast<char>(next() % 256);
      } else {
        line += words[next() % (sizeof words / sizeof *words)];
      }
      line += ' ';
    }
    bool quit = false;
    std::string reply = RunControl(core, line, &quit);
    // Whatever the line, the reply starts with "ok" or "error".
    EXPECT_TRUE(reply.rfind("ok", 0) == 0 || reply.rfind("error", 0) == 0);
  }
}

TEST(SimCore, RandomBytesNeverCrashTheModule) {
  for (int model : {1, 2, 4, 10}) {
    Profile p;
    p.model = model;
    // Only model 4 runs in extended framing here.
    p.extended = model == 4;
    ModuleCore core(p);
    std::uint32_t seed = 99 + model;
    Micros now = 0;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      std::uint8_t b = static_cast<std::uint8_t>(seed >> 24);
      // About one byte in seven is forced into the command range 0xA1 to 0xA9, so the random
      // stream keeps starting real exchanges.
      if (seed % 7 == 0) b = static_cast<std::uint8_t>(0xA1 + (seed >> 8) % 9);
      core.Feed(&b, 1, now);
      // Time mostly moves 10 µs per byte, with a full second on about one step in a hundred, so
      // lapsed exchanges are reached too; the output is drained after every byte.
      now += (seed % 100 == 0) ? 1000000 : 10;
      core.TakeOutput(now);
    }
  }
}

}  // namespace
}  // namespace zqvsim
