#pragma once
// The Auto command: check, save, translate, write the generated includes, run the build
// batch in the studio's folder, scan the listing, read the HEX file into the download
// image, then download, check and start the program through the module's steps.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "compiler/studio_state.h"
#include "link/error_cell.h"
#include "link/exec_cmd.h"
#include "link/module_commands.h"
#include "platform/status_port.h"

namespace plclink {

// How a step of the module's part of Auto ended; a failed step has shown its message.
enum class [[nodiscard]] StepResult { Done, Failed };

// The module's part of Auto.
class DeviceSteps {
 public:
  virtual ~DeviceSteps() = default;
  virtual StepResult DownloadProgram() = 0;
  virtual StepResult VerifyChecksum() = 0;
  virtual StepResult ClearKeepArea() = 0;  // result not examined by Auto
  virtual StepResult SendRun() = 0;        // the run command; result not examined by Auto
};

// Batch file by model code: above 9 "ZQA3.BAT", 2 "ZQA2.BAT", else "ZQA.BAT".
std::string BuildBatchName(int plcModel);

// An output name of a build that stays in the folder: its name and why.
struct KeptOutput {
  std::string name;
  int reason = 0;           // the plain file could not be removed: an errno value
  bool notPlain = false;    // it is no plain file (a FIFO, socket, device, folder or link)
};

// Removes the output files of a build (ZQOUT.HEX, the model's listing, UPFILE.ZIP) from
// `folder` before the batch runs, so that none of them is read from an earlier build. Only
// plain files are removed: a FIFO, socket, device, folder or link under such a name is left
// alone and returned (the batch would wait on it for ever, or read or write through it), as
// is, first, a plain file that cannot be removed (a folder of mode 555, another user's file
// in a sticky folder). Either way the build must not go on.
std::optional<KeptOutput> RemoveBuildOutputs(const std::filesystem::path& folder, int plcModel);

// How a run of the build batch ended. Only Succeeded made this program's image.
enum class BatchEnd {
  Succeeded,   // it ran and ended with exit status 0
  OutputKept,  // an output name could not be cleared (RemoveBuildOutputs): the batch did not run
  NotStarted,  // the batch is missing or unreadable, there is no runner, or the shell did not start
  Failed,      // it ran and ended with another exit status, or the user ended it
};

struct [[nodiscard]] BatchRun {
  BatchEnd end = BatchEnd::NotStarted;
  int exitStatus = -1;  // Succeeded and Failed: the batch's exit status (128 + a signal)
  std::string output;   // what the batch and its tools wrote (the runner's output)
  KeptOutput kept;      // OutputKept: the output that stays
  bool hexLeft = false;       // Succeeded and Failed: ZQOUT.HEX lay in the folder when it ended
  bool endedByUser = false;   // Failed: the user ended it (BatchWaitLimit)
};

// Removes the outputs of an earlier build, then runs the model's batch in `folder` with
// /bin/sh and waits for it. Auto and Erase both build through it, holding the folder's
// BuildLock; a run that did not succeed is told with BatchFailureMessage.
BatchRun RunBuildBatch(ProcessRunner* runner, const std::filesystem::path& folder, int plcModel);

// How long the build batch runs before the studio asks whether to end it.
inline constexpr std::chrono::milliseconds kBatchWaitLimit{60'000};

// The limit of the wait for the batch of `plcModel`: once it has run `after`, and again each
// `after` later, `messages` asks whether to end it, naming the batch (No by default); Yes
// ends it with whatever it started. No messages: no limit.
WaitLimit BatchWaitLimit(platform::MessageSink* messages, int plcModel, bool korean,
                         std::chrono::milliseconds after = kBatchWaitLimit);

// The message of a batch run that did not succeed: the output name that stays, with its path
// and why; a batch that did not start; a batch the user ended; a failed batch that left no HEX
// file, as the HEX reader tells a missing one ("Assemble Code Error : ZQOUT.HEX"), else the
// batch's exit status. The lines the batch wrote stand under the message of a batch that ran.
platform::Message BatchFailureMessage(const BatchRun& run, const std::filesystem::path& folder, int plcModel,
                                      bool korean);

enum class AutoOutcome {
  RefusedMonitoring,
  NoEnd,
  NotStorable,  // the program file cannot hold the program (a cell's text too long)
  InputNotWritten,  // the backup or the options header could not be written: no batch ran
  TranslationError,  // also a file error of the translator
  LibraryError,
  FolderBusy,  // another build holds the studio's folder, or it cannot be locked: nothing written
  OutputKept,  // an output name could not be cleared: no batch ran
  BatchNotStarted,
  BatchFailed,  // the batch ended with a non-zero exit status, no cell to lead to
  ListingError,
  ImageError,
  ImageReady,  // no module steps given: the road ends with the image
  DownloadError,
  ChecksumError,
  NotStarted,  // the user answered No to the run question
  Started,
};

// What an Auto that ended so does to the Monitor menu item: a downloaded program is
// stopped (off) until the run command starts it (on); before the download nothing changes.
MonitorItem MonitorItemAfter(AutoOutcome outcome);

// The window's side of Auto. Also the view that shows a failing cell.
class AutoHost : public ErrorCellView {
 public:
  virtual void Save() = 0;               // the user's Save command (may ask for a name)
  virtual void PaintWhileWaiting() = 0;  // one pass of pending window events, no user input
  virtual void FocusBoard() = 0;         // give the ladder view the input focus
};

// Auto without a window (tools, tests of the build road): no Save command, nothing to
// paint, focus or mark.
class HeadlessAutoHost : public AutoHost {
 public:
  void Save() override {}
  void PaintWhileWaiting() override {}
  void FocusBoard() override {}
  void ShowErrorCell() override {}
};

// What one Auto run works with besides the studio and the host.
struct AutoJob {
  std::filesystem::path folder;     // the studio's folder
  ProcessRunner* runner = nullptr;  // starts the build batch; null: it cannot start
  DeviceSteps* device = nullptr;    // null: stop once the image is ready
  bool monitorOn = false;
  bool askStart = false;  // AskStart = 1: ask before the run command
};

// Runs Auto, holding the folder's BuildLock from before the save to its end. Every failure
// has been shown: a failing cell through the host, then its message.
// A file the batch reads (the backup, the translations, the macro library, the options header)
// that cannot be written stops it before the batch, told once by its writer: CompileInfo
// becomes false and the ladder takes the keys. The caller carries out what the outcome means
// for the Monitor item (MonitorItemAfter).
AutoOutcome RunAuto(compiler::Studio& studio, AutoHost& host, const AutoJob& job);

// The module's part of Auto once the image is ready, as RunAuto runs it: download, checksum,
// keep-area clear (when the setup's option is on), the question "Do you want execution now ?"
// (when job.askStart), run. job.device must be set.
AutoOutcome RunAutoModuleSteps(compiler::Studio& studio, AutoHost& host, const AutoJob& job);

}  // namespace plclink
