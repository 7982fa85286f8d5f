/*
 * Rebuilds the image from the folder's outputs and refuses, after a message, unless it equals the
 * last build's image.
 */
#include "link/last_build.h"

#include "link/hex_image.h"
#include "link/link_texts.h"

namespace plclink {

bool RefuseUnlessLastBuild(Device& device, const DeviceJob& job) {
  if (job.builtImage) {
    std::string image;
    std::int32_t romSize = 0;
    // Outputs that make no image pass here.
    if (ImageFromOutputs(job.folder, job.uploadFlag, image, romSize) != ImageInputError::None) return false;
    if (image == *job.builtImage) return false;
  }
  device.Show(text::kCaptionStudioError, text::kNoCompileInfo);
  return true;
}

}  // namespace plclink
