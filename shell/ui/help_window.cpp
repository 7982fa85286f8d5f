/*
 * Shows the Markdown user guide from the studio's folder in a modeless dialog. ShowUserGuide looks
 * for an existing child of the parent named frmHelp and creates one if there is none. It then
 * loads the guide with a size-capped whole-file read. On failure, a window made by this call is
 * deleted, and an error naming the guide's path is shown instead.
 */
#include "shell/ui/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <string>

#include "platform/file_read.h"

namespace shell {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("frmHelp");
  setWindowTitle("Korvane Studio Help");
  setModal(false);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("txtHelp");
  // Links that leave the document are opened outside the view, not inside the browser.
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(760, 640);
}

bool HelpWindow::Load(const std::filesystem::path& guide) {
  std::string text;
  if (!platform::ReadWholeFile(guide, text, kLargestUserGuide)) return false;
  // Relative links and images in the guide resolve against the guide's own folder.
  browser_->setSearchPaths({QString::fromStdString(guide.parent_path().string())});
  browser_->setMarkdown(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

void ShowUserGuide(QWidget* parent, const std::filesystem::path& folder, platform::MessageSink& messages,
                   bool koreanMenu) {
  const std::filesystem::path guide = folder / kUserGuideFile;
  // With no parent there is nothing to search, so every call makes a new window.
  auto* window = parent ? parent->findChild<HelpWindow*>("frmHelp") : nullptr;
  const bool made = window == nullptr;
  if (made) window = new HelpWindow(parent);
  if (!window->Load(guide)) {
    // Only a window made by this call is deleted. A window that already existed keeps its earlier
    // text, because Load failed before changing it.
    if (made) delete window;
    messages.Show({"Korvane Studio Error !",
                   platform::Pick(koreanMenu, std::string("Help File Open Error : "),
                                  std::string("도움말 파일을 열 수 없습니다 : ")) +
                       guide.string(),
                   platform::MsgIcon::Information, platform::MsgButtons::Ok});
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace shell
