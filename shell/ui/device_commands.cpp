/*
 * Connects the window's device menu items and the Setup page's Port Check to the plclink commands.
 * Each slot is built by `command`, which holds the monitor ticker during the call, runs the body
 * and then sets the Monitor item and the ladder focus from the Outcome the body returns. Commands
 * that need the last build copy it into a DeviceJob with JobOf. Erase and Object Download write
 * the job's image back with KeepJob afterwards. WindowDeviceHost answers plclink's callbacks by
 * forwarding them to the window's file commands and to the error cell view.
 */
#include "shell/ui/device_commands.h"

#include <QAction>
#include <QCoreApplication>

#include "link/auto_device_steps.h"
#include "link/build_command.h"
#include "link/device_menu.h"
#include "link/exec_cmd.h"
#include "link/hex_image.h"
#include "link/device.h"
#include "link/module_commands.h"
#include "monitor/ui/monitor_ticker.h"
#include "shell/ui/frm_main.h"
#include "shell/ui/view_settings_widget.h"

namespace shell {
namespace {

void ApplyMonitorItem(FrmMain& window, plclink::MonitorItem item) {
  QAction* monitor = window.Commands().mnuMonitor;
  // Only Enable and Disable change the item; any other value leaves it as it is.
  if (item == plclink::MonitorItem::Enable) monitor->setEnabled(true);
  if (item == plclink::MonitorItem::Disable) monitor->setEnabled(false);
}

// The studio's image, as the build road left it, into the job.
void TakeImage(const compiler::BuildState& build, plclink::DeviceJob& job) {
  // Only the ROM size and compile info are copied here; BuiltImage is copied by JobOf itself and
  // kept by KeepJob.
  job.romSize = build.RomSize;
  job.compileInfo = build.CompileInfo;
}

// What the device commands need of the last build.
plclink::DeviceJob JobOf(FrmMain& window) {
  const compiler::Studio& studio = window.Studio();
  plclink::DeviceJob job;
  // A fresh job is built for each command from the studio's state at the moment the item is
  // triggered.
  job.folder = window.StudioFolder();
  job.plcModel = studio.doc.Setup.PlcModel;
  job.uploadFlag = studio.doc.Setup.UploadFlag;
  job.builtImage = studio.build.BuiltImage;
  TakeImage(studio.build, job);
  return job;
}

void KeepJob(compiler::Studio& studio, const plclink::DeviceJob& job) {
  // The job's image fields return to the studio's build state, so what the command read through
  // the host outlives the job.
  studio.build.RomSize = job.romSize;
  studio.build.CompileInfo = job.compileInfo;
  studio.build.BuiltImage = job.builtImage;
}

// While a build batch runs the window keeps painting; it takes no user input until the command
// has returned.
void PaintWhileWaiting() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Runs the build batch with the window painting; a batch that runs too long is asked about,
// and the user may end it.
plclink::SpawnProcessRunner BatchRunner(FrmMain& window, std::chrono::milliseconds limit) {
  const compiler::Studio& studio = window.Studio();
  // The runner pumps paint events while it waits. Past `limit` it asks through the studio's
  // message sink, in the menu language, for the current model.
  return plclink::SpawnProcessRunner(
      PaintWhileWaiting,
      plclink::BatchWaitLimit(studio.messages, studio.doc.Setup.PlcModel, studio.shell.KoreanMenu, limit));
}

// The window's side of Auto, Erase, Object Download and Upload. Owned by the window.
class WindowDeviceHost : public QObject,
                         public plclink::AutoHost,
                         public plclink::BuildHost,
                         public plclink::UploadHost {
 public:
  // Parented to the window, so Qt deletes it along with the window.
  WindowDeviceHost(FrmMain& window, plclink::ErrorCellView& errorCell)
      : QObject(&window), window_(window), errorCell_(errorCell) {}

  // AutoHost
  void Save() override { (void)window_.Files().Save(); }
  void PaintWhileWaiting() override { shell::PaintWhileWaiting(); }
  void FocusBoard() override { window_.FocusBoard(); }
  void ShowErrorCell() override { errorCell_.ShowErrorCell(); }

  // BuildHost
  plclink::StepResult ReadHexFile(plclink::DeviceJob& job) override {
    compiler::Studio& studio = window_.Studio();
    // The image fields are copied into the job whether or not the read failed; only then is
    // `failed` mapped to a StepResult.
    const bool failed = plclink::ReadHexFile(studio, job.folder, job.batchOutput);
    TakeImage(studio.build, job);
    return failed ? plclink::StepResult::Failed : plclink::StepResult::Done;
  }

  // UploadHost (Save is AutoHost's: the user's Save command)
  bool Unsaved() override { return window_.Files().Unsaved(); }
  void OpenProgram(const std::filesystem::path& program) override {
    (void)window_.Files().OpenProgram(program.string());
  }
  void SetCaption(const std::string& caption) override { window_.SetCaption(caption); }

 private:
  FrmMain& window_;
  plclink::ErrorCellView& errorCell_;
};

}  // namespace

void WireDeviceCommands(FrmMain& window, plclink::Device& device, plclink::ErrorCellView& errorCell,
                        monitor::MonitorTicker* ticker, std::chrono::milliseconds batchWaitLimit) {
  FrmMain* w = &window;
  plclink::Device* l = &device;
  // The window becomes its parent in the constructor, so Qt owns this allocation.
  auto* host = new WindowDeviceHost(window, errorCell);
  // Every command runs with the ticker held; afterwards the Monitor item follows the
  // outcome, here and nowhere else, and the ladder takes the keys when the outcome says so.
  auto command = [w, l, ticker](std::function<plclink::Outcome()> body) {
    return [w, l, ticker, body] {
      monitor::MonitorTicker::Hold hold(ticker);
      const plclink::Outcome outcome = body();
      ApplyMonitorItem(*w, outcome.monitor);
      if (outcome.ladderTakesKeys) w->FocusBoard();
    };
  };
  const MenuCommands& c = window.Commands();
  // Builds the body for the plain commands Run, Reset and Stop: it sends `code` and puts
  // RunCommand's monitor result into an Outcome.
  auto run = [w, l](std::uint8_t code) {
    return [w, l, code] { return plclink::Outcome{.monitor = plclink::RunCommand(*l, code, w->MonitorOn())}; };
  };
  // With w as the context object, each connection is dropped when the window is destroyed.
  QObject::connect(c.mnuRun, &QAction::triggered, w, command(run(plclink::cmd::kRun)));
  QObject::connect(c.mnuReset, &QAction::triggered, w, command(run(plclink::cmd::kReset)));
  QObject::connect(c.mnuStop, &QAction::triggered, w, command(run(plclink::cmd::kStop)));
  // Port Check's own result is not used; the body returns a default Outcome.
  QObject::connect(window.SetupPage(), &SetupPageWidget::portCheckRequested, w, command([w, l] {
                      plclink::PortCheck(*l, w->MonitorOn());
                      return plclink::Outcome{};
                    }));

  // Auto gives the ladder the focus itself, where its road failed.
  QObject::connect(c.mnuAuto, &QAction::triggered, w, command([w, l, host, batchWaitLimit] {
                      // `job` points at the runner and the steps, both locals of this body, so
                      // they last for exactly the RunAuto call.
                      plclink::SpawnProcessRunner runner = BatchRunner(*w, batchWaitLimit);
                      plclink::AutoJob job;
                      job.folder = w->StudioFolder();
                      plclink::LinkDeviceSteps steps(*l, w->Studio().doc.Setup, w->Studio().build, job.folder);
                      job.runner = &runner;
                      job.device = &steps;
                      job.monitorOn = w->MonitorOn();
                      // AskStart counts as a yes only when it is stored as 1.
                      job.askStart = w->UserSettings().Values().AskStart == 1;
                      FileCommands::OneNotice once(w->Files());  // Auto saves twice
                      const plclink::AutoOutcome outcome = plclink::RunAuto(w->Studio(), *host, job);
                      return plclink::Outcome{.monitor = plclink::MonitorItemAfter(outcome)};
                    }));
  QObject::connect(c.mnuVerify, &QAction::triggered, w,
                   command([w, l] { return plclink::VerifyCommand(*l, JobOf(*w), w->MonitorOn()); }));
  QObject::connect(c.mnuClearKeepArea, &QAction::triggered, w, command([w, l] {
                      plclink::ClearKeepCommand(*l, JobOf(*w), w->MonitorOn());
                      return plclink::Outcome{};
                    }));
  QObject::connect(c.mnuErase, &QAction::triggered, w, command([w, l, host, batchWaitLimit] {
                      // The job is taken from the build before the runner is made. KeepJob writes
                      // it back whatever Outcome Erase returns.
                      plclink::DeviceJob job = JobOf(*w);
                      plclink::SpawnProcessRunner runner = BatchRunner(*w, batchWaitLimit);
                      const plclink::Outcome outcome =
                          plclink::EraseCommand(*l, job, *host, &runner, w->MonitorOn());
                      KeepJob(w->Studio(), job);
                      return outcome;
                    }));
  QObject::connect(c.mnuObjectDownload, &QAction::triggered, w, command([w, l, host] {
                      plclink::DeviceJob job = JobOf(*w);
                      const plclink::Outcome outcome = plclink::ObjectDownloadCommand(*l, job, *host, w->MonitorOn());
                      KeepJob(w->Studio(), job);
                      return outcome;
                    }));
  QObject::connect(c.mnuUpload, &QAction::triggered, w, command([w, l, host] {
                      // Upload gets the studio's shell state and the host, which can save, report
                      // unsaved edits, open a program and set the caption. Its job is not written
                      // back.
                      return plclink::UploadCommand(*l, JobOf(*w), w->Studio().shell, *host, w->MonitorOn());
                    }));
}

}  // namespace shell
