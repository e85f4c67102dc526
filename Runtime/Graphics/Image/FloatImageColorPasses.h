#pragma once
// Whole-image colour passes over "ARGB float" images (four floats per pixel, channel 0 alpha or
// the RGBM multiplier, then red, green, blue): the sRGB curves both ways, RGBM encoding and
// halving. The converting passes fan out over the job system's workers in bands of rows and
// return once every band is done; the caller must leave the image alone meanwhile. Without a job
// queue the bands run on the calling thread (the job system says so in the log). Images that are
// not "ARGB float", have no pixels or rows shorter than width x 16 bytes are refused with an
// error (false).

class ImageReference;

// A band of rows [firstRow, endRow) of one image, as handed to a row job.
struct ImageRowJob
{
    const ImageReference* image;
    int firstRow;
    int endRow;
};

using ImageRowJobFunc = void (*)(const ImageRowJob& job);

// At most this many bands per image.
constexpr int kMaxImageRowJobs = 64;

// Splits height rows into bands, written to jobs (kMaxImageRowJobs entries), and returns their
// count: from 64 rows on, 64 bands where the first takes the remainder of the even split; below
// that one row each; none for a height of 0 or less.
int SplitImageRows(const ImageReference& image, ImageRowJob (&jobs)[kMaxImageRowJobs]);
// Runs function over the bands of SplitImageRows as one job batch and waits for it.
void ParallelForImageRows(const ImageReference& image, ImageRowJobFunc function);

// Colour channels 1 to 3 through GammaToLinearSpace / LinearToGammaSpace; channel 0 unchanged.
bool ConvertImageGammaToLinear(const ImageReference& image);
bool ConvertImageLinearToGamma(const ImageReference& image);
// Gamma-space colour into RGBM of range 5 and exponent 2.2: channel 0 the multiplier (rounded up
// to steps of 1/255 in gamma space), channels 1 to 3 the colour divided by it; all clamped to 1.
bool EncodeImageRGBM(const ImageReference& image);
// Channel 0 to 0, colour channels halved and clamped to 1; on the calling thread.
bool HalveImageColors(const ImageReference& image);
