#pragma once
// Object Download sends the image of the last build of the program on screen that succeeded
// again, and no other: not another program's outputs left in the folder, nor a HEX file
// changed since the build.

#include "link/device.h"
#include "link/device_job.h"

namespace plclink {

// True, after the message "No compile information ! Please (AUTO) Click !", when no such build
// is known (job.builtImage empty) or when the build's outputs in job.folder now make another
// image than the build did (with job.uploadFlag). Outputs that make no image at all pass:
// the HEX reader that follows says what is wrong with them.
bool RefuseUnlessLastBuild(Device& device, const DeviceJob& job);

}  // namespace plclink
