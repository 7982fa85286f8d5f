// The monitor over a pseudo-terminal with the simulated module at the other end: inputs
// changed on the module show in the next tick.
#include "monitor/link_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "compiler/monitor_attrs.h"
#include "link/device.h"
#include "link/module_commands.h"
#include "monitor/device_map.h"
#include "monitor/dump_pages.h"
#include "monitor/monitor_mode.h"
#include "monitor/tests/quiet_host_support.h"
#include "monitor/tests/recording_surface_support.h"
#include "monitor/watch_list.h"
#include "tools/zqvsim/core/sim_process.h"

namespace {

using monitor_test::Op;
using monitor_test::RecordingSurface;

// A wait for a reply that comes is far beyond what the reply takes: a busy machine may keep the
// module or the test waiting.
constexpr int kAnswerWaitMs = 60000;
// Ticks that meet late replies go on until one draws everything, for at most this long (a few
// ticks on a quiet machine; a busy one may make a reply late too).
constexpr auto kUntilWhole = std::chrono::minutes(2);

// A studio monitoring zqvsim on a pseudo-terminal through the real link.
struct PtyStudio {
  bool Connect(const std::vector<std::string>& args, int model, int baseWaitMs = kAnswerWaitMs) {
    std::string error;
    if (!sim.Start(args, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    config.portDevices[0] = sim.device();
    config.baseWaitMs = baseWaitMs;
    link = std::make_unique<plclink::Link>(config, choice);
    device = std::make_unique<plclink::Device>(*link, messages, status, language);
    studio->messages = &messages;
    studio->doc.Setup.PlcModel = static_cast<int16_t>(model);
    monitor::SetDeviceMap(*studio);
    reader = std::make_unique<monitor::LinkDeviceReader>(*link, studio->doc.Setup);
    return true;
  }
  // Monitor mode starts after the module check, as the menu item does.
  bool StartMonitoring() {
    struct ModuleCheck : monitor_test::QuietHost {
      plclink::Device& device;
      const compiler::Studio& studio;
      ModuleCheck(plclink::Device& d, const compiler::Studio& s) : device(d), studio(s) {}
      bool CheckModuleModel() override { return plclink::CheckModuleModel(device, studio.doc.Setup.PlcModel); }
    } host(*device, *studio);
    monitor_test::QuietLoop loop;
    monitor::MonitorMode mode(studio->monitor, studio->shell, host, loop);
    mode.Toggle();
    return studio->monitor.MonitorOn();
  }
  void Cell(int col, int row, int16_t type, const char* text) {
    studio->doc.CellType[col][row] = type;
    studio->doc.CellText[col][row] = text;
  }
  std::string FirstMessage() const { return messages.shown.empty() ? "" : messages.shown[0].text; }

  zqvsim::SimProcess sim;
  plclink::LinkConfig config;
  platform::RecordingMessageSink messages;
  platform::NullStatusPort status;
  plclink::FixedPortChoice choice;
  plclink::FixedLanguage language;
  std::unique_ptr<plclink::Link> link;
  std::unique_ptr<plclink::Device> device;
  std::unique_ptr<compiler::Studio> studio = std::make_unique<compiler::Studio>();
  std::unique_ptr<monitor::LinkDeviceReader> reader;
};

class OverPty : public ::testing::Test, public PtyStudio {
 protected:
  void SetUp() override { ASSERT_TRUE(Connect({"--pace"}, 10)); }
  const Op* StateBox(const RecordingSurface& s, int col, int shownRow) const {
    const int x = (col + 1) * 720 + 320, y = 560 + shownRow * 860 + 320;
    const Op* found = nullptr;
    for (const Op& op : s.ops)
      if (op.kind == Op::kFill && op.x1 == x && op.y1 == y) found = &op;
    return found;
  }
};

TEST_F(OverPty, AnInputToggledOnTheModuleShowsInTheNextTick) {
  Cell(0, 0, compiler::kContactNO, "P0:3");
  Cell(10, 0, compiler::kCoil, "P2:0");
  Cell(1, 1, compiler::kBox, "TON T0, 100");
  Cell(1, 2, compiler::kCounterBox, "CTU C1, 10");
  Cell(0, 4, compiler::kBox, "END");
  ASSERT_FALSE(studio->FindEndLine());
  compiler::SetMonitorAttributes(studio->doc);

  ASSERT_TRUE(StartMonitoring()) << FirstMessage();
  std::string box = "C1";
  ASSERT_TRUE(monitor::AddWatchByText(*studio, box));

  const compiler::DeviceMap& map = studio->monitor.map;
  RecordingSurface view(12000, 6000), watch;
  monitor::TickTargets targets{&view, {}, nullptr, nullptr, false, &watch};
  monitor::MonitorTick(*studio, *reader, targets);
  ASSERT_NE(StateBox(view, 0, 0), nullptr);
  EXPECT_EQ(StateBox(view, 0, 0)->color, 0xFFFFFFu);
  EXPECT_EQ(StateBox(view, 10, 0)->color, 0xFFFFFFu);

  EXPECT_EQ(sim.Control("input P0:3 1"), "ok");
  EXPECT_EQ(sim.Control("input P2:0 1"), "ok");
  EXPECT_EQ(sim.Control("poke " + std::to_string(map.AddrT) + " 80 2A"), "ok");
  EXPECT_EQ(sim.Control("poke " + std::to_string(map.AddrC + 2) + " 00 07"), "ok");
  EXPECT_EQ(sim.Control("poke " + std::to_string(map.AddrCF + 1) + " 80"), "ok");
  view.ops.clear();
  monitor::MonitorTick(*studio, *reader, targets);
  EXPECT_EQ(StateBox(view, 0, 0)->color, 0x00FF00u);
  EXPECT_EQ(StateBox(view, 10, 0)->color, 0x00FF00u);
  EXPECT_EQ(view.TextAt(2 * 720 + 560, 560 + 860 + 320), "00042");
  EXPECT_EQ(StateBox(view, 1, 1)->color, 0x00FF00u);
  EXPECT_EQ(view.TextAt(2 * 720 + 560, 560 + 2 * 860 + 320), "00007");
  EXPECT_EQ(watch.TextAt(1900, 0), "On");
  EXPECT_TRUE(messages.shown.empty());

  // The module goes away: the tick ends quietly and the mode stays on.
  sim.Kill();
  view.ops.clear();
  monitor::MonitorTick(*studio, *reader, targets);
  EXPECT_TRUE(view.Of(Op::kFill).empty());
  EXPECT_TRUE(studio->monitor.MonitorOn());
  EXPECT_TRUE(messages.shown.empty());
}

// What one tick drew on each of the three displays.
struct TickPicture {
  std::vector<Op> ladder, dump, watch;
};

bool SameOp(const Op& a, const Op& b) {
  return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.color == b.color &&
         a.text == b.text && a.mode == b.mode;
}

// Whether `drawn` is the start of `whole`: a display that stopped at a read it did not get.
bool StartOf(const std::vector<Op>& drawn, const std::vector<Op>& whole) {
  if (drawn.size() > whole.size()) return false;
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (!SameOp(drawn[i], whole[i])) return false;
  return true;
}

bool Same(const std::vector<Op>& a, const std::vector<Op>& b) { return a.size() == b.size() && StartOf(a, b); }

// A module on a pseudo-terminal whose replies come late, over the real link, and a monitor
// with a ladder, the D dump page and a watch list: the module's memory holds still, so every
// tick must draw what a tick on a healthy line draws, or stop short of it.
class LateModule : public PtyStudio {
 public:
  LateModule(int model, bool extended) {
    std::vector<std::string> args{"--model", std::to_string(model), "--idle-reset", "150"};
    if (extended) args.push_back("--extended");
    started = Connect(args, model, 300);
  }

  // Draws the program, fills the module's memory and starts monitoring.
  bool Begin() {
    Cell(0, 0, compiler::kContactNO, "P0:3");
    Cell(1, 0, compiler::kContactNO, "M0:1");
    Cell(0, 1, compiler::kContactNO, "P0:2");
    Cell(1, 1, compiler::kContactNO, "M1:0");
    Cell(1, 2, compiler::kBox, "TON T0, 100");
    Cell(1, 3, compiler::kCounterBox, "CTU C1, 10");
    Cell(0, 4, compiler::kBox, "END");
    if (studio->FindEndLine()) return false;
    compiler::SetMonitorAttributes(studio->doc);
    const compiler::DeviceMap& map = studio->monitor.map;
    const std::string pokes[] = {
        "poke " + std::to_string(map.AddrP) + " 08 04",  // P0:3 on, P1:2 on (P0:2 off)
        "poke " + std::to_string(map.AddrM) + " 02 00",  // M0:1 on, M1:0 off
        "poke " + std::to_string(map.AddrT) + " 80 2A",
        "poke " + std::to_string(map.AddrC + 2) + " 00 07",
        "poke " + std::to_string(map.AddrCF + 1) + " 80",
        "poke " + std::to_string(map.AddrD) + " 12 34 56 78 9A BC DE F0",
    };
    for (const std::string& p : pokes)
      if (sim.Control(p) != "ok") return false;

    if (!StartMonitoring()) return false;
    for (std::string entry : {"T0", "C1", "D0", "D1", "M0:1", "P0:2"})
      if (!monitor::AddWatchByText(*studio, entry)) return false;
    pages.selectedTab = monitor::kTabD;
    return true;
  }

  TickPicture Tick() {
    RecordingSurface view(12000, 6000), dumpSurface(4000, 1200), watch;
    monitor::TickTargets targets{&view, {}, &pages, &dumpSurface, true, &watch};
    monitor::MonitorTick(*studio, *reader, targets);
    return {view.ops, dumpSurface.ops, watch.ops};
  }

  // A tick on a healthy line that read everything: seven marks on the ladder, the header
  // and five lines of the D page, six watch entries (a busy machine may make a tick time out).
  std::optional<TickPicture> WholeTick() {
    const auto count = [](const std::vector<Op>& ops, Op::Kind kind) {
      return std::count_if(ops.begin(), ops.end(), [kind](const Op& op) { return op.kind == kind; });
    };
    const auto end = std::chrono::steady_clock::now() + kUntilWhole;
    while (std::chrono::steady_clock::now() < end) {
      TickPicture t = Tick();
      if (count(t.ladder, Op::kFill) == 7 && count(t.dump, Op::kFill) == 6 && count(t.watch, Op::kLine) == 6) return t;
    }
    return std::nullopt;
  }

  // Ticks until one draws the whole of `healthy` on every display (for at most kUntilWhole);
  // false as soon as a display shows anything else.
  bool TicksUntilWhole(const TickPicture& healthy, int* partial = nullptr) {
    const auto end = std::chrono::steady_clock::now() + kUntilWhole;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
      const TickPicture t = Tick();
      if (!StartOf(t.ladder, healthy.ladder) || !StartOf(t.dump, healthy.dump) || !StartOf(t.watch, healthy.watch)) {
        ADD_FAILURE() << "tick " << i << " showed a value the module did not send for that device";
        return false;
      }
      if (Same(t.ladder, healthy.ladder) && Same(t.dump, healthy.dump) && Same(t.watch, healthy.watch)) return true;
      if (partial) ++*partial;
    }
    ADD_FAILURE() << "no whole tick in " << std::chrono::duration_cast<std::chrono::seconds>(kUntilWhole).count()
                  << " s";
    return false;
  }

  bool started = false;
  monitor::DumpPages pages;
};

struct Framing {
  const char* name;
  int model;
  bool extended;
};

class LateReplies : public ::testing::TestWithParam<Framing> {};

TEST_P(LateReplies, NoDisplayShowsAValueTheModuleDidNotSendForIt) {
  const Framing f = GetParam();
  LateModule m(f.model, f.extended);
  ASSERT_TRUE(m.started);
  ASSERT_TRUE(m.Begin()) << m.FirstMessage();
  EXPECT_EQ(m.link->DataEchoMode(), f.extended);
  const std::optional<TickPicture> whole = m.WholeTick();
  ASSERT_TRUE(whole);
  const TickPicture& healthy = *whole;

  // A few replies just over the wait, as the module that answers in 1010 ms to a wait of
  // 1000 ms: the values come back on their own.
  EXPECT_EQ(m.sim.Control("fault A4 late 310 *3"), "ok");
  EXPECT_TRUE(m.TicksUntilWhole(healthy));

  // Every reply held back (a slow relay on the line), then in time again.
  EXPECT_EQ(m.sim.Control("profile delay 330").substr(0, 2), "ok");
  const TickPicture held = m.Tick();
  EXPECT_TRUE(StartOf(held.ladder, healthy.ladder) && StartOf(held.dump, healthy.dump) &&
              StartOf(held.watch, healthy.watch));
  EXPECT_EQ(m.sim.Control("profile delay 0").substr(0, 2), "ok");
  EXPECT_TRUE(m.TicksUntilWhole(healthy));

  // The module stalls and goes on while a tick waits for it: what it answers then to the
  // bytes that waited on the line is not shown.
  m.sim.Pause();
  std::thread resume([&m] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    m.sim.Resume();
  });
  const TickPicture stalled = m.Tick();
  resume.join();
  EXPECT_TRUE(StartOf(stalled.ladder, healthy.ladder) && StartOf(stalled.dump, healthy.dump) &&
              StartOf(stalled.watch, healthy.watch));
  EXPECT_TRUE(m.TicksUntilWhole(healthy));
  EXPECT_TRUE(m.messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Framings, LateReplies,
                         ::testing::Values(Framing{"model10", 10, false}, Framing{"acknowledged", 4, false},
                                           Framing{"echoed", 3, true}),
                         [](const ::testing::TestParamInfo<Framing>& info) { return std::string(info.param.name); });

}  // namespace
