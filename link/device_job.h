#pragma once
// What the device commands need to know about the last build: the folder that holds the
// download image ZQVREM.$$$ (the studio's folder), the configured model, the image's
// length, whether an image has been prepared since the program was loaded, and the image
// that the last successful build of the program on screen made.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace plclink {

struct DeviceJob {
  std::filesystem::path folder;
  std::int16_t plcModel = 10;
  std::int32_t romSize = 0;  // image bytes transferred, summed and compared
  bool compileInfo = false;  // an image exists
  std::string batchOutput;   // what the build batch this command ran wrote
  bool uploadFlag = false;   // the setup's source upload: the image holds UPFILE.ZIP
  // The image the last build of the program on screen that succeeded made (BuildState's
  // BuiltImage): the one image Object Download sends again.
  std::optional<std::string> builtImage;
  std::filesystem::path Image() const { return folder / "ZQVREM.$$$"; }
};

}  // namespace plclink
