#pragma once
// The work on one asynchronous upload request once its bytes are read: the job that decrunches
// crunched data, the job that builds the scaled and padded images a device needs from the read
// pixels, and the upload of the result to the device by the texture's dimension.

#include "Runtime/Graphics/Textures/AsyncUploadManager.h"

class GfxDevice;

// Job entries; userData is the AsyncUploadRequest. A failure is reported and marks the request
// decrunchFailed, so it finishes without upload.
void DoDeCruncherJob(void* userData);
void BuildDerivedImagesJob(void* userData);

// The device textures of the request filled and their sampler state applied; false when the
// device upload failed or the device lacks the texture's dimension.
bool UploadAsyncRequestToDevice(GfxDevice& device, AsyncUploadRequest& request);
