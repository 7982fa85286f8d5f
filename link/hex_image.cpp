/*
 * Turns the linker's HEX output into the download image and totals that image. ParseHexRecords
 * collects the data bytes of each record, MakeRomImage follows them with either the two-byte 0xFF
 * marker or a length-prefixed archive, and ImageFromOutputs reads both files and joins them.
 * ReadHexFile reports any failure to the studio, writes the image file and stores its counted
 * length in build.RomSize. SumRomImage(build, folder) later sums that many bytes of the written
 * file, so it relies on ReadHexFile having run first.
 */
#include "link/hex_image.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "link/batch_output.h"
#include "link/build_texts.h"
#include "platform/file_read.h"
#include "platform/file_write.h"

namespace plclink {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The two characters at `pos` as a hexadecimal byte: the value of the leading hex digits.
int HexField(std::string_view line, size_t pos) {
  // A non-hex first digit gives 0, and a non-hex second digit gives the first digit's value alone;
  // callers have already checked that both positions lie inside the line.
  int hi = HexDigit(line[pos]);
  if (hi < 0) return 0;
  int lo = HexDigit(line[pos + 1]);
  return lo < 0 ? hi : hi * 16 + lo;
}

void Show(compiler::Studio& studio, const std::string& caption, const std::string& text,
          std::string_view batchOutput) {
  // Nothing is shown when the studio has no message sink.
  if (studio.messages) studio.messages->Show({caption, WithBatchOutput(text, batchOutput), platform::MsgIcon::Information});
}

}  // namespace

HexError ParseHexRecords(std::string_view text, std::vector<uint8_t>& bytes) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A line without a closing newline runs to the end of the text.
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] != ':' || line.size() < 3) return HexError::FormatError;
    const int count = HexField(line, 1);
    // Any record with a zero count ends parsing successfully, and nothing after it is read.
    if (count == 0) return HexError::None;
    if (line.size() < size_t(11 + 2 * count)) return HexError::FormatError;
    // The record's two address bytes at 3 and 5 join the count, data and checksum in the sum,
    // while the record address itself is never used: data bytes are simply appended in file order.
    // A record is valid when the total is 0 mod 256.
    unsigned sum = unsigned(count);
    sum = (sum + unsigned(HexField(line, 3))) & 0xFF;
    sum = (sum + unsigned(HexField(line, 5))) & 0xFF;
    for (int i = 0; i < count; ++i) {
      const int b = HexField(line, 9 + 2 * size_t(i));
      sum = (sum + unsigned(b)) & 0xFF;
      bytes.push_back(uint8_t(b));
    }
    sum = (sum + unsigned(HexField(line, 9 + 2 * size_t(count)))) & 0xFF;
    // Bytes of earlier records stay in `bytes` even when an error is returned.
    if (sum != 0) return HexError::ChecksumError;
  }
  // Every file the linker writes ends with its end record: a text that stops before one was
  // cut short, and its records are only part of a program.
  return HexError::FormatError;
}

std::string MakeRomImage(const std::vector<uint8_t>& program, const std::string* archive, int32_t& romSize) {
  std::string image(program.begin(), program.end());
  // romSize counts the program and the archive with its padding, but never the two length or
  // marker bytes. For a 10-byte program with a 5-byte archive, the image is 10 + 2 (05 00) + 5 + 1
  // pad = 18 bytes, and romSize is 16. With no archive, 4 bytes of 0xFF make a 6-byte image with
  // romSize 4.
  romSize = int32_t(program.size());
  if (!archive) {
    image += "\xFF\xFF";
    return image;
  }
  const size_t z = archive->size();
  // The archive length is written low byte first.
  image += char(z & 0xFF);
  image += char((z >> 8) & 0xFF);
  image += *archive;
  romSize += int32_t(z);
  // An odd-length archive gets one zero byte, so the counted size stays even.
  if (z % 2 != 0) {
    image += '\0';
    romSize += 1;
  }
  return image;
}

ImageInputError ImageFromOutputs(const std::filesystem::path& folder, bool upload, std::string& image,
                                 int32_t& romSize) {
  std::string hexText;
  if (!platform::ReadWholeFile(folder / kHexFileName, hexText, kLargestHexFile)) return ImageInputError::HexUnreadable;
  std::vector<uint8_t> program;
  switch (ParseHexRecords(hexText, program)) {
    case HexError::FormatError:
      return ImageInputError::HexFormat;
    case HexError::ChecksumError:
      return ImageInputError::HexChecksum;
    case HexError::None:
      break;
  }
  std::string archive;
  if (upload) {
    const std::filesystem::path zipPath = folder / kUploadArchiveName;
    std::error_code ec;
    if (!std::filesystem::exists(zipPath, ec)) return ImageInputError::ArchiveMissing;
    // The image stores the length in a signed 16-bit word: a larger archive is not read.
    if (!platform::ReadWholeFile(zipPath, archive, size_t(kMaxArchiveBytes)))
      return errno == EFBIG ? ImageInputError::ArchiveTooLarge : ImageInputError::ArchiveUnreadable;
  }
  image = MakeRomImage(program, upload ? &archive : nullptr, romSize);
  return ImageInputError::None;
}

bool ReadHexFile(compiler::Studio& studio, const std::filesystem::path& folder, std::string_view batchOutput,
                 std::string* written) {
  namespace t = build_text;
  const bool korean = studio.shell.KoreanMenu;
  // Cleared first, so any failure below leaves RomSize at 0.
  studio.build.RomSize = 0;

  std::string image;
  int32_t romSize = 0;
  const auto fail = [&](const std::string& caption, const std::string& text) {
    Show(studio, caption, text, batchOutput);
    return true;
  };
  switch (ImageFromOutputs(folder, studio.doc.Setup.UploadFlag, image, romSize)) {
    case ImageInputError::HexUnreadable:
      return fail(t::kCaptionPlainError, t::kAssembleCodeError.Pick(korean) + kHexFileName);
    case ImageInputError::HexFormat:
      return fail(t::kCaptionPlainError, t::kHexFormatError);
    case ImageInputError::HexChecksum:
      return fail(t::kCaptionErrorUpper, t::kHexChecksumError);
    case ImageInputError::ArchiveMissing:
      return fail(t::kCaptionError, t::kFileNotFound.Pick(korean) + kUploadArchiveName);
    case ImageInputError::ArchiveUnreadable:
      return fail(t::kCaptionError, t::kOpenError.Pick(korean) + kUploadArchiveName);
    case ImageInputError::ArchiveTooLarge:
      return fail(t::kCaptionError, t::kArchiveTooLarge.Pick(korean) + kUploadArchiveName);
    case ImageInputError::None:
      break;
  }
  // The whole file is replaced: nothing of an earlier, longer image stays behind.
  if (!platform::WriteFileAtomically(folder / kImageFileName, image)) {
    // A failed image write is shown without the batch output.
    Show(studio, t::kCaptionError, t::kImageOpenError.Pick(korean) + kImageFileName, {});
    return true;
  }
  studio.build.RomSize = romSize;
  if (written) *written = std::move(image);
  // false means success; every true return has already shown its message.
  return false;
}

bool SumRomImage(const std::filesystem::path& imageFile, int32_t romSize, int32_t* romSum) {
  std::string image;
  // A negative size, an unreadable file or a file shorter than romSize fails with true. For
  // example, four 0xFF bytes sum to 1020 (0x3FC).
  if (romSize < 0 || !platform::ReadFileStart(imageFile, image, size_t(romSize))) return true;
  if (image.size() < size_t(romSize)) return true;
  uint32_t sum = 0;
  for (int32_t i = 0; i < romSize; ++i) sum += uint8_t(image[size_t(i)]);
  *romSum = int32_t(sum % 65536);
  return false;
}

bool SumRomImage(compiler::BuildState& build, const std::filesystem::path& folder) {
  return SumRomImage(folder / kImageFileName, build.RomSize, &build.RomSum);
}

std::string ProgramSizeText(int32_t romSize) {
  char buf[32];
  // The size is printed in uppercase hex: 300 bytes become "Size : 12C Byte".
  std::snprintf(buf, sizeof buf, "%X", unsigned(romSize));
  return std::string("Size : ") + buf + " Byte";
}

void ShowProgramSize(platform::StatusPort& status, int32_t romSize) { status.SetStatusText(ProgramSizeText(romSize)); }

}  // namespace plclink
