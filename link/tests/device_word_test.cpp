// The device-word read keeps the line in step with the module: a reply that is late, short,
// wrong, doubled or out of step gives no bytes, never bytes of another exchange, and the
// reads that follow give the module's true values again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "link/link.h"
#include "link/tests/scripted_rig.h"
#include "link/tests/sim_bench.h"

namespace plclink {
namespace {

constexpr Micros kMs = 1000;
constexpr Micros kBase = 1000 * kMs;  // the plain wait of a default configuration

std::optional<Bytes> Read(Link& link, std::int16_t model, int addr) {
  if (link.ReadDeviceWord(model, addr)) return std::nullopt;
  return Bytes{link.ReadBytes()[0], link.ReadBytes()[1]};
}

// Replies that are not exactly the exchange's: no bytes come of them, and the next read,
// once the line has gone quiet, reads the module's values.
TEST(DeviceWordReply, ShortWrongOrDoubledGivesNoBytes) {
  struct Case {
    const char* what;
    std::int16_t model;
    bool echo;
    Bytes ack;   // the answer to 0xA4 (model 10: none)
    Bytes data;  // the answer to the address
  } cases[] = {
      {"short data", 4, false, {0xA4, 0xA4}, {0x07}},
      {"short acknowledgement", 4, false, {0xA4}, {}},
      {"wrong acknowledgement", 4, false, {0x55, 0x55}, {}},
      {"acknowledgement sent twice", 4, false, {0xA4, 0xA4, 0xA4, 0xA4}, {}},
      {"data sent twice", 4, false, {0xA4, 0xA4}, {0x07, 0x08, 0x07, 0x08}},
      {"model 10 data sent twice", 10, false, {}, {0x07, 0x08, 0x07, 0x08}},
      {"model 10 short data", 10, false, {}, {0x07}},
      {"wrong echo", 1, true, {0xA4, 0xA4}, {0x02, 0x64, 0x07, 0x08}},
      {"echo with a byte too many", 1, true, {0xA4, 0xA4}, {0x02, 0x63, 0x07, 0x08, 0x09}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.link->SetDataEchoMode(c.echo);
    if (c.model == 10) {
      r.port->Then({0xA4, 0x02, 0x63}, c.data);
    } else {
      r.port->Then({0xA4}, c.ack);
      if (!c.data.empty()) r.port->Then({0x02, 0x63}, c.data);
    }
    EXPECT_EQ(Read(*r.link, c.model, 611), std::nullopt);

    // The next read starts on a quiet line, with the module's version, and gets its bytes.
    const Micros failed = r.port->Now();
    r.port->Then({0xA3}, {0xA3, 0xA3, 60});
    const Bytes echo = c.echo ? Bytes{0x02, 0x67} : Bytes{};
    Bytes data = echo;
    data.insert(data.end(), {0x11, 0x22});
    if (c.model == 10) {
      r.port->Then({0xA4, 0x02, 0x67}, data);
    } else {
      r.port->Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x67}, data);
    }
    EXPECT_EQ(Read(*r.link, c.model, 615), (Bytes{0x11, 0x22}));
    EXPECT_GE(r.port->Now() - failed, kBase);
    EXPECT_TRUE(r.port->errors.empty()) << r.port->errors.front();
    EXPECT_TRUE(r.port->Finished());
  }
}

// A reply that comes again after the read ended is not the next read's acknowledgement or
// data; neither is a burst of bytes.
TEST(DeviceWordReply, BytesBehindAGoodReadAreNotTheNextReply) {
  Rig r;
  r.port->Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x63}, {0x00, 0x00}).Also({0x00, 0x00}, 5 * kMs);
  EXPECT_EQ(Read(*r.link, 4, 611), (Bytes{0x00, 0x00}));
  // The copy comes while the next read waits for its acknowledgement, which follows it.
  r.port->Then({0xA4}, {0xA4, 0xA4}, 6 * kMs);
  EXPECT_EQ(Read(*r.link, 4, 613), std::nullopt);
  r.port->Then({0xA3}, {0xA3, 0xA3, 60}).Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x65}, {0x12, 0x34});
  EXPECT_EQ(Read(*r.link, 4, 613), (Bytes{0x12, 0x34}));

  // Seventy bytes in answer to the address.
  Bytes burst(70, 0xA4);
  r.port->Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x63}, burst);
  EXPECT_EQ(Read(*r.link, 4, 611), std::nullopt);
  // Bytes that go on coming for a while: the next read waits until they stop.
  r.port->Inject({0x5A}, 300 * kMs);
  r.port->Inject({0x5A}, 900 * kMs);
  r.port->Then({0xA3}, {0xA3, 0xA3, 60}).Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x65}, {0x12, 0x34});
  EXPECT_EQ(Read(*r.link, 4, 613), (Bytes{0x12, 0x34}));
  EXPECT_TRUE(r.port->errors.empty()) << r.port->errors.front();
}

// After a failed read the module answers the version before the next read goes on: an
// answer to bytes that waited on the line, or the reply of a module still in an exchange,
// stops it. The extended framing's version reply has four bytes.
TEST(DeviceWordReply, TheNextReadGoesOnOnlyAfterTheVersionReply) {
  Rig r;
  r.port->Then({0xA4}, {});
  EXPECT_EQ(Read(*r.link, 4, 611), std::nullopt);
  r.port->Then({0xA3}, {0xA4, 0xA4});  // the module took the first 0xA4 only now
  EXPECT_EQ(Read(*r.link, 4, 611), std::nullopt);
  r.port->Then({0xA3}, {0x00, 0x00, 0x00});  // it took 0xA3 as the address
  EXPECT_EQ(Read(*r.link, 4, 611), std::nullopt);
  r.port->Then({0xA3}, {0xA3, 0xA3, 60}).Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x63}, {0x12, 0x34});
  EXPECT_EQ(Read(*r.link, 4, 611), (Bytes{0x12, 0x34}));
  EXPECT_EQ(r.port->written, (Bytes{0xA4, 0xA3, 0xA3, 0xA3, 0xA4, 0x02, 0x63}));

  Rig e;
  e.port->Then({0xA3}, {0xA3, 0xA3, 0xA3, 42});
  ASSERT_EQ(e.link->GetModuleVersion(), 42);
  e.port->Then({0xA4}, {0xA4});
  EXPECT_EQ(Read(*e.link, 3, 611), std::nullopt);
  e.port->Then({0xA3}, {0xA3, 0xA3, 42});  // a plain reply where four bytes are due
  EXPECT_EQ(Read(*e.link, 3, 611), std::nullopt);
  e.port->Then({0xA3}, {0xA3, 0xA3, 0xA3, 42}).Then({0xA4}, {0xA4, 0xA4}).Then({0x02, 0x63}, {0x02, 0x63, 0x12, 0x34});
  EXPECT_EQ(Read(*e.link, 3, 611), (Bytes{0x12, 0x34}));
  EXPECT_TRUE(r.port->errors.empty() && e.port->errors.empty());
}

// Noise that never stops: the read gives up after two plain waits and sends nothing.
TEST(DeviceWordReply, ALineThatNeverGoesQuietIsNotRead) {
  Rig r;
  r.port->Then({0xA4}, {0x55, 0x55});
  EXPECT_EQ(Read(*r.link, 4, 611), std::nullopt);
  for (int i = 1; i <= 30; ++i) r.port->Inject({0x55}, i * 100 * kMs);
  const Micros t0 = r.port->Now();
  EXPECT_EQ(Read(*r.link, 4, 611), std::nullopt);
  EXPECT_EQ(r.port->Now() - t0, 2 * kBase);
  EXPECT_EQ(r.port->written, (Bytes{0xA4}));
}

// The simulated module answers late, over the three framings: every read gives the module's
// bytes at its address or nothing, and the reads give them again once it answers in time.
TEST(DeviceWordLate, NoReadGivesAnotherExchangesBytes) {
  struct Framing {
    const char* name;
    zqvsim::Profile profile;
  } framings[] = {
      {"model 10", testing::ProfileOf(10)},
      {"plain", testing::ProfileOf(4)},
      {"echo", testing::ProfileOf(3, 0, true)},
  };
  const char* faults[] = {"A4 late 1010", "A4 late 1100 *3", "A4 late 1010 *0", "A4 partial 1 *2",
                          "A4 badack *2",  "A4 late 60000",   "A4 none *2",
                          "A4 twice *2",  "A4 noise 70",     "A4 noise 3 *0"};
  for (const Framing& f : framings) {
    for (const char* fault : faults) {
      SCOPED_TRACE(std::string(f.name) + ", " + fault);
      // Model 10 has no acknowledgement: its "badack" is data, which nothing can tell apart.
      if (f.profile.model == 10 && std::string(fault).find("badack") != std::string::npos) continue;
      testing::SimBench b(f.profile);
      ASSERT_NE(b.link->GetModuleVersion(), -1);  // learns the framing, as the monitor start does
      const std::int16_t model = static_cast<std::int16_t>(f.profile.model);
      EXPECT_EQ(b.link->DataEchoMode(), f.profile.extended);
      const int base = 1904;
      for (int i = 0; i < 16; ++i) b.core.WriteData(static_cast<std::uint32_t>(base + i), static_cast<std::uint8_t>(0x30 + i));
      b.core.AddFault(*zqvsim::ParseFault(fault, nullptr));
      int wrong = 0, goodInARow = 0;
      for (int n = 0; n < 60; ++n) {
        if (n == 30) b.core.ClearFaults();
        const int addr = base + 2 * (n % 7);
        const std::optional<Bytes> got = Read(*b.link, model, addr);
        if (!got) {
          goodInARow = 0;
          continue;
        }
        ++goodInARow;
        if (*got != (Bytes{static_cast<std::uint8_t>(0x30 + 2 * (n % 7)), static_cast<std::uint8_t>(0x31 + 2 * (n % 7))}))
          ++wrong;
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_GE(goodInARow, 20);
    }
  }
}

}  // namespace
}  // namespace plclink
