/*
 * Chooses the mnemonic listing file a key shows and reads it from a folder as UTF-8 text,
 * returning empty text when there is none.
 */
#include "shell/mnemonic.h"

#include "platform/ansi_text.h"
#include "platform/file_read.h"

namespace shell {

std::string MnemonicFileOf(MnemonicKey key, int plcModel) {
  // A model above 9 takes ZQCORE2: model 12 with F9 gives "ZQCORE2.LST", model 9 gives
  // "ZQCORE3.LST".
  const char* core = plcModel > 9 ? "ZQCORE2" : "ZQCORE3";
  switch (key) {
    case MnemonicKey::F8:
      return kTranslatorOutput;
    case MnemonicKey::F9:
      return std::string(core) + ".LST";
    case MnemonicKey::F10:
      return std::string(core) + ".S71";
  }
  return {};
}

// True for any path that begins with "Untitled", kUntitled included.
bool MnemonicKeysIgnored(const std::string& curFilePath) { return curFilePath.compare(0, 8, "Untitled") == 0; }

std::string MnemonicText(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(folder / name, ec)) return {};
  std::string bytes;
  // A file that fails to read or exceeds kLargestMnemonicFile yields empty text, like a missing
  // one.
  if (!platform::ReadWholeFile(folder / name, bytes, kLargestMnemonicFile)) return {};
  return platform::AnsiToUtf8Lossy(bytes);
}

}  // namespace shell
