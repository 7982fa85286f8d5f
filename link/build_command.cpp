#include "link/build_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "compiler/macro_library.h"
#include "compiler/monitoring_refusal.h"
#include "compiler/options_header.h"
#include "compiler/program_file.h"
#include "compiler/translator.h"
#include "link/batch_output.h"
#include "link/build_lock.h"
#include "link/build_texts.h"
#include "link/hex_image.h"
#include "link/listing_scan.h"

namespace plclink {
namespace {

void Show(compiler::Studio& studio, const char* caption, const std::string& text,
          platform::MsgIcon icon = platform::MsgIcon::Information) {
  if (studio.messages) studio.messages->Show({caption, text, icon});
}

// A file the batch reads could not be written (its writer has told which, once): no batch
// runs, and nothing in the folder is a build of this program.
AutoOutcome InputNotWritten(compiler::Studio& studio, AutoHost& host, AutoOutcome outcome) {
  studio.build.CompileInfo = false;
  host.FocusBoard();
  return outcome;
}

}  // namespace

std::string BuildBatchName(int plcModel) {
  if (plcModel > 9) return "ZQA3.BAT";
  if (plcModel == 2) return "ZQA2.BAT";
  return "ZQA.BAT";
}

std::optional<KeptOutput> RemoveBuildOutputs(const std::filesystem::path& folder, int plcModel) {
  // Only a plain file can be an earlier build's output: a folder, a link or a device under
  // such a name is left alone, and the build does not run on it.
  std::optional<KeptOutput> notPlain;
  for (const std::string& name : {std::string(kHexFileName), ListingName(plcModel), std::string(kUploadArchiveName)}) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder / name, ec);
    if (status.type() == std::filesystem::file_type::not_found) continue;
    if (ec) return KeptOutput{name, ec.value()};
    if (!std::filesystem::is_regular_file(status)) {
      if (!notPlain) notPlain = KeptOutput{name, 0, true};
      continue;
    }
    if (!std::filesystem::remove(folder / name, ec) && ec) return KeptOutput{name, ec.value()};
  }
  return notPlain;
}

BatchRun RunBuildBatch(ProcessRunner* runner, const std::filesystem::path& folder, int plcModel) {
  BatchRun run;
  if (std::optional<KeptOutput> kept = RemoveBuildOutputs(folder, plcModel)) {
    run.end = BatchEnd::OutputKept;
    run.kept = std::move(*kept);
    return run;
  }
  // The shell starts even without a batch it can read: that counts as not started.
  const std::string batch = BuildBatchName(plcModel);
  std::error_code ec;
  const std::filesystem::path file = folder / batch;
  if (!runner || !std::filesystem::is_regular_file(file, ec) || access(file.c_str(), R_OK) != 0) return run;
  ExecResult ran = runner->Run({"/bin/sh", batch}, folder);
  if (!ran.started) return run;
  run.end = ran.exitStatus == 0 && !ran.ended ? BatchEnd::Succeeded : BatchEnd::Failed;
  run.exitStatus = ran.exitStatus;
  run.output = std::move(ran.output);
  run.endedByUser = ran.ended;
  run.hexLeft = std::filesystem::exists(std::filesystem::symlink_status(folder / kHexFileName, ec));
  return run;
}

WaitLimit BatchWaitLimit(platform::MessageSink* messages, int plcModel, bool korean, std::chrono::milliseconds after) {
  if (!messages) return {};
  namespace t = build_text;
  auto asked = std::make_shared<long long>(0);
  return {after, [=] {
            const long long seconds = ++*asked * (after.count() / 1000);
            const std::string text = t::kBatchStillRunning.Pick(korean) + BuildBatchName(plcModel) +
                                     t::kBatchRunningFor.Pick(korean) + std::to_string(seconds) +
                                     t::kEndBatch.Pick(korean);
            return messages->Show({t::kCaptionAsk, text, platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
                                   platform::MsgDefault::Second}) == platform::MsgResult::Yes;
          }};
}

platform::Message BatchFailureMessage(const BatchRun& run, const std::filesystem::path& folder, int plcModel,
                                      bool korean) {
  namespace t = build_text;
  const std::string batch = BuildBatchName(plcModel);
  switch (run.end) {
    case BatchEnd::OutputKept: {
      if (run.kept.notPlain)
        return {t::kCaptionError,
                t::kOutputNotPlain.Pick(korean) + (folder / run.kept.name).string() + t::kNothingBuilt.Pick(korean),
                platform::MsgIcon::Information};
      const bool denied = run.kept.reason == EACCES || run.kept.reason == EPERM;
      const std::string why = denied ? t::kNoRightToRemove.Pick(korean) : std::strerror(run.kept.reason);
      return {t::kCaptionError,
              t::kOutputNotRemoved.Pick(korean) + "(" + why + ") : " + (folder / run.kept.name).string() +
                  t::kNothingBuilt.Pick(korean),
              platform::MsgIcon::Information};
    }
    case BatchEnd::Failed: {
      if (run.endedByUser)
        return {t::kCaptionError, WithBatchOutput(t::kBatchEnded.Pick(korean) + batch, run.output),
                platform::MsgIcon::Information};
      if (!run.hexLeft)
        return {t::kCaptionPlainError, WithBatchOutput(t::kAssembleCodeError.Pick(korean) + kHexFileName, run.output),
                platform::MsgIcon::Information};
      return {t::kCaptionError,
              WithBatchOutput(t::kBatchFailed.Pick(korean) + std::to_string(run.exitStatus) + ") : " + batch, run.output),
              platform::MsgIcon::Information};
    }
    case BatchEnd::NotStarted:
    case BatchEnd::Succeeded:
      break;
  }
  return {t::kCaptionError, t::kBatchNotStarted.Pick(korean) + batch, platform::MsgIcon::Information};
}

AutoOutcome RunAuto(compiler::Studio& studio, AutoHost& host, const AutoJob& job) {
  namespace t = build_text;
  const bool korean = studio.shell.KoreanMenu;

  if (compiler::RefuseWhileMonitoring(job.monitorOn, studio.messages, korean)) return AutoOutcome::RefusedMonitoring;
  if (studio.FindEndLine()) {
    Show(studio, t::kCaptionErrorUpper, t::kEndNotFound.Pick(korean));
    return AutoOutcome::NoEnd;
  }
  // A program its file cannot hold is neither saved nor built: the source archive would
  // pack the backup of an older program. Told once, with the cursor on the cell named.
  std::string bytes;
  if (compiler::SaveRefusal refusal; !compiler::EncodeProgramFile(studio.doc, bytes, &refusal)) {
    const platform::Message message{t::kCaptionError, korean ? refusal.korean : refusal.english,
                                    platform::MsgIcon::Information};
    if (const std::optional<compiler::CellPlace> cell = compiler::FirstUnstorableCell(studio.doc))
      ReportErrorCell(studio.doc, host, studio.messages, cell->col, cell->row, message);
    else if (studio.messages)
      studio.messages->Show(message);
    host.FocusBoard();
    return AutoOutcome::NotStorable;
  }
  // One build at a time in the folder, from its first file to the last read of its image.
  const BuildLock lock(job.folder);
  if (!lock.Held()) {
    if (studio.messages) studio.messages->Show(BuildLockRefusal(lock, job.folder, korean));
    return AutoOutcome::FolderBusy;
  }
  // The build uses the program in memory whatever becomes of the save.
  host.Save();

  const compiler::CompileResult compiled = compiler::CompileLadder(studio, job.folder);
  if (compiled.CompileErr != 0) {
    if (compiled.outcome == compiler::CompileOutcome::FileError)
      return InputNotWritten(studio, host, AutoOutcome::TranslationError);
    if (compiled.outcome == compiler::CompileOutcome::TranslationError) {
      ReportErrorCell(studio.doc, host, studio.messages, compiled.ErrCol, compiled.ErrRow, compiled.errorMessage);
      host.FocusBoard();
    }
    return AutoOutcome::TranslationError;
  }
  if (compiler::WriteMacroLib(studio, job.folder)) return InputNotWritten(studio, host, AutoOutcome::LibraryError);
  if (compiler::WriteCompileOptions(studio, job.folder))
    return InputNotWritten(studio, host, AutoOutcome::InputNotWritten);
  // The archive the batch makes must hold this program with the monitor attributes of this
  // translation, also when the save was cancelled.
  if (compiler::SaveBackup(studio, job.folder)) return InputNotWritten(studio, host, AutoOutcome::InputNotWritten);

  const int model = studio.doc.Setup.PlcModel;
  const BatchRun batch = RunBuildBatch(job.runner, job.folder, model);
  // Only a batch that ended well made this program's image; the outputs of the last build
  // are gone or not to be trusted, so nothing is left for Object Download or Verify.
  studio.build.CompileInfo = batch.end == BatchEnd::Succeeded;
  studio.build.BuiltImage.reset();  // until this build has made its image
  if (batch.end == BatchEnd::OutputKept || batch.end == BatchEnd::NotStarted) {
    if (studio.messages) studio.messages->Show(BatchFailureMessage(batch, job.folder, model, korean));
    host.FocusBoard();
    return batch.end == BatchEnd::OutputKept ? AutoOutcome::OutputKept : AutoOutcome::BatchNotStarted;
  }

  host.Save();
  host.PaintWhileWaiting();

  // An assembler error on a line made from a cell is the most precise news of a failed
  // build: the listing leads to the cell, whatever the batch's status. Of a failed batch
  // the listing says nothing else (a missing one is no news), and the batch's own message
  // follows instead, once.
  const bool failed = batch.end == BatchEnd::Failed;
  const ListingCheck listing = CheckCompileListing(job.folder, model, korean, failed ? nullptr : studio.messages);
  if (listing.outcome == ListingOutcome::ErrorAtCell) {
    ReportErrorCell(studio.doc, host, studio.messages, listing.col, listing.row, listing.errorMessage);
    host.FocusBoard();
    return AutoOutcome::ListingError;
  }
  if (failed) {
    if (studio.messages) studio.messages->Show(BatchFailureMessage(batch, job.folder, model, korean));
    host.FocusBoard();
    return AutoOutcome::BatchFailed;
  }
  if (listing.Failed()) {
    host.FocusBoard();
    return AutoOutcome::ListingError;
  }
  // A batch that ended well but made no usable image (one that does not pass on its tools'
  // status) is told by the HEX reader, with the lines the batch wrote under the message.
  std::string image;
  if (ReadHexFile(studio, job.folder, batch.output, &image)) {
    host.FocusBoard();
    return AutoOutcome::ImageError;
  }
  // Object Download may send this image again, whatever becomes of the download now.
  studio.build.BuiltImage = std::move(image);
  if (!job.device) return AutoOutcome::ImageReady;
  return RunAutoModuleSteps(studio, host, job);
}

AutoOutcome RunAutoModuleSteps(compiler::Studio& studio, AutoHost& host, const AutoJob& job) {
  namespace t = build_text;
  const bool korean = studio.shell.KoreanMenu;
  if (job.device->DownloadProgram() == StepResult::Failed) {
    host.FocusBoard();
    return AutoOutcome::DownloadError;
  }
  if (job.device->VerifyChecksum() == StepResult::Failed) {
    host.FocusBoard();
    return AutoOutcome::ChecksumError;
  }
  if (studio.doc.Setup.ClearKeepFlag) (void)job.device->ClearKeepArea();
  if (job.askStart && studio.messages) {
    const platform::MsgResult answer = studio.messages->Show(
        {t::kCaptionAsk, t::kAskRun.Pick(korean), platform::MsgIcon::None, platform::MsgButtons::YesNo});
    if (answer != platform::MsgResult::Yes) return AutoOutcome::NotStarted;
  }
  (void)job.device->SendRun();
  return AutoOutcome::Started;
}

MonitorItem MonitorItemAfter(AutoOutcome outcome) {
  switch (outcome) {
    case AutoOutcome::ChecksumError:
    case AutoOutcome::NotStarted:
      return MonitorItem::Disable;  // a freshly downloaded program is stopped
    case AutoOutcome::Started:
      return MonitorItem::Enable;
    default:
      return MonitorItem::Unchanged;
  }
}

}  // namespace plclink
