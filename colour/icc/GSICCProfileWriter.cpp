// The ICC profile writer: primitives, curve, XYZ and LUT tags, and the profile builders.

#include "colour/icc/GSICCProfileWriter.h"

#include "colour/icc/GSColorimetry.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfile_p.h"
#include "colour/icc/GSICCSignatures_p.h"
#include "foundation/file/GSFile.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadSupport.h"
#include "geometry/curves/GSCurve.h"
#include "pixel/types/GSPictureTypes.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace gs::icc;

// Writes ICC profiles into an open file, with builders for complete profiles on top of
// GSICCProfileWriter. The order of calls is fixed: Begin notes the start, WriteHeader and AddTag
// reserve header and tag table, StartTag and EndTag enclose the data of a listed tag, and Finish
// goes back to fill in the sizes and offsets. Offsets count from the noted start, so a profile may
// follow other data in the same file. Lookup tables are computed in memory, possibly in parts on
// the thread pool, and then written in one piece. A nonzero status means failure and may leave a
// partial profile behind.
constexpr float kD50[3] = {0.9642f, 1.0f, 0.8249f};
// The three colorants add up to about the D50 white, component by component: X 0.436 + 0.385 +
// 0.143 = 0.964, Y 1.000, Z 0.825. Changing one of them alone would tint the white that equal
// device values give.
constexpr float kDefaultRed[3] = {0.436f, 0.222f, 0.014f};
constexpr float kDefaultGreen[3] = {0.385f, 0.717f, 0.097f};
constexpr float kDefaultBlue[3] = {0.143f, 0.061f, 0.714f};

// The largest grid buffer a LUT tag may ask for (more is no real profile).
constexpr std::int64_t kMaxGridBytes = std::int64_t{256} * 1024 * 1024;

// Zero counts as "no gamma given" and is treated like 1, so both lead to an identity curve. The
// tolerance catches values that missed 0 or 1 by float rounding.
bool NearlyZeroOrOne(float gamma)
{
    return std::fabs(gamma) < 1e-5f || std::fabs(gamma - 1.0f) < 1e-5f;
}

// The fixed header of the matrix and standard profiles: version 2.2, 2004-09-08 14:14:00, D50.
GSICCHeader FixedHeader()
{
    // No clock is read here, so equal input gives equal header bytes. Device class and both colour
    // spaces stay 0 and must be set by the builder. The version is below 4, which makes the text
    // writers choose the 'desc' and 'text' forms.
    GSICCHeader header;
    header.version = 0x02200000;
    header.dateTime[0] = 2004;
    header.dateTime[1] = 9;
    header.dateTime[2] = 8;
    header.dateTime[3] = 14;
    header.dateTime[4] = 14;
    header.dateTime[5] = 0;
    header.fileSignature = kSigAcsp;
    header.platform = kSigAppl;
    header.manufacturer = kSigCreator;
    header.creator = kSigCreator;
    for (int i = 0; i < 3; ++i)
        header.illuminant[i] = kD50[i];
    return header;
}

// floor(v + 0.49) into 0..max: the sample encodings of the LUT writer.
std::uint32_t EncodeSample(double v, double scale, double max)
{
    // The negated test also catches NaN, which becomes 0 instead of reaching the integer
    // conversion. With scale 256 and maximum 255, 0.5 gives 128 and 1.0 gives 256, cut to 255.
    double x = v * scale;
    if (!(x > 0.0))
        x = 0.0;
    if (x > max)
        x = max;
    return static_cast<std::uint32_t>(std::floor(x + 0.49));
}

// The encoding of one LUT: 8-bit, or 16-bit with a scale and a maximum per output channel.
struct SampleEncoding
{
    // With false, scale and max are ignored and each channel uses 256 and 255.
    bool sixteen = true;
    // A scale of 65536 puts 0.5 exactly on 32768; 1.0 would then be 65536, which max brings back
    // to 65535. Four entries are enough because WriteLutTag refuses more than four device
    // channels.
    double scale[4] = {65536.0, 65536.0, 65536.0, 65536.0};
    double max[4] = {65535.0, 65535.0, 65535.0, 65535.0};

    std::uint32_t Encode(double v, int k) const
    {
        if (!sixteen)
            return EncodeSample(v, 256.0, 255.0);
        return EncodeSample(v, scale[k], max[k]);
    }
};

// The encoding of the connection space side of a device-to-PCS table with a Lab connection: L in
// 0..65280 (0xFF00 is L = 100), a and b in 0..65535 with 32768 (0x8000) neutral.
SampleEncoding LabPCSEncoding(bool sixteen)
{
    SampleEncoding encoding;
    encoding.sixteen = sixteen;
    encoding.scale[0] = 65280.0;
    encoding.max[0] = 65280.0;
    return encoding;
}

// The LUT grid job: shared by every part of a threaded computation.
struct LutGridJob
{
    std::int32_t inputs = 0;
    std::int32_t outputs = 0;
    std::int32_t grid = 0;
    std::int32_t bytesPerSample = 1;
    // Bytes for one index of the first axis, which makes the parts independent: a part starts at
    // first * sliceBytes. For 3 inputs, 3 outputs, 33 points and 16 bits this is 33 * 33 * 3 * 2 =
    // 6534.
    std::int64_t sliceBytes = 0;
    SampleEncoding encoding;
    // Gets a number of points, their inputs interleaved by channel, room for the outputs and
    // userData. In a threaded job it is called from several threads at once, so it and userData
    // must allow that.
    GSICCSampleFunction function = nullptr;
    void* userData = nullptr;
    // Borrowed from WriteLutTag, which owns the memory until the table has been written to the
    // file.
    unsigned char* buffer = nullptr;
    // Part starts along the first axis (parts + 1 values).
    GSRangeStarts starts;
    // Set by a part that could not get its line buffers. It is atomic because several parts may
    // set it at the same time; WriteLutTag reads it after the run.
    std::atomic<bool> failed{false};
};

// Sixteen-bit samples go out high byte first, as ICC data is big-endian: 32768 becomes 0x80, 0x00.
// The value must already be limited to the sample size, since higher bits are dropped.
void StoreSample(unsigned char* out, std::uint32_t value, bool sixteen)
{
    if (sixteen) {
        out[0] = static_cast<unsigned char>(value >> 8);
        out[1] = static_cast<unsigned char>(value);
    } else {
        out[0] = static_cast<unsigned char>(value);
    }
}

// Computes the first-axis indices first..last of the grid (a worker's range): one sample function
// call per line along the last axis.
void RunLutRange(LutGridJob& job, std::int32_t first, std::int32_t last)
{
    // The grid must have at least two points, which WriteLutTag checks, because the step divides
    // by g - 1.
    const std::int32_t n = job.inputs;
    const std::int32_t g = job.grid;
    GSLutGridCounter counter;
    InitLutGridCounter(counter, n, g, first, last);
    std::vector<float> input;
    std::vector<float> output;
    try {
        // The buffers hold one line of g points. Running out of memory is turned into the job's
        // failed flag, so that no exception leaves a worker; the part's share of the buffer then
        // stays unfilled and WriteLutTag discards it.
        input.resize(static_cast<std::size_t>(g) * n);
        output.resize(static_cast<std::size_t>(g) * job.outputs);
    } catch (const std::bad_alloc&) {
        job.failed = true;
        return;
    }
    // Parts own separate slices of the buffer, so they can write without locking.
    unsigned char* out = job.buffer + first * job.sliceBytes;
    const double step = 1.0 / (g - 1);
    if (n == 1) {
        // The only axis is the line: the whole grid in one call.
        for (std::int32_t k = 0; k < g; ++k)
            input[static_cast<std::size_t>(k)] = static_cast<float>(k * step);
        // This branch ignores first and last and fills the complete grid, so a job with one input
        // must run as a single part. WriteLutTag sees to that by using the pool only for more than
        // one input.
        job.function(g, input.data(), output.data(), job.userData);
        for (std::int32_t k = 0; k < g * job.outputs; ++k, out += job.bytesPerSample)
            StoreSample(out, job.encoding.Encode(output[static_cast<std::size_t>(k)], k % job.outputs),
                        job.encoding.sixteen);
        return;
    }
    // The odometer over the axes before the last one; the last axis runs along each line.
    for (std::int32_t j = 1; j < n - 1; ++j)
        counter.coordinates[j] = 0.0f;
    // One turn computes a line and then advances the axes before it, the last of them fastest.
    // With 3 inputs and 3 points over the full range the leading indices run (0,0), (0,1), (0,2),
    // (1,0) up to (2,2): 9 calls of 3 points, 27 in total. This is the order in which an ICC table
    // is stored, with the first channel varying slowest.
    for (;;) {
        for (std::int32_t k = 0; k < g; ++k) {
            float* v = &input[static_cast<std::size_t>(k) * n];
            for (std::int32_t j = 0; j < n - 1; ++j)
                v[j] = counter.coordinates[j];
            // Points are interleaved, n floats apiece, and the last axis changes from one point to
            // the next.
            v[n - 1] = static_cast<float>(k * step);
        }
        job.function(g, input.data(), output.data(), job.userData);
        // The output pointer just runs on: lines are produced in storage order, so no position
        // needs to be computed. The channel for the encoding is k % outputs.
        for (std::int32_t k = 0; k < g * job.outputs; ++k, out += job.bytesPerSample)
            StoreSample(out, job.encoding.Encode(output[static_cast<std::size_t>(k)], k % job.outputs),
                        job.encoding.sixteen);
        std::int32_t j = n - 2;
        for (; j >= 0; --j) {
            // The first axis stops at the end of this part's range, the others at the end of the
            // grid. Using g - 1 for the first axis too would run into the slices of the next part.
            std::int32_t limit = j == 0 ? counter.lastIndex : g - 1;
            if (counter.indices[j] < limit) {
                ++counter.indices[j];
                // The coordinate is computed from the index and not by adding the step again and
                // again, so rounding errors do not build up along an axis.
                counter.coordinates[j] = static_cast<float>(counter.indices[j] * step);
                break;
            }
            if (j == 0)
                return;
            // This axis is at its end: it goes back to 0 and the loop carries over to the axis
            // before it, as in an odometer.
            counter.indices[j] = 0;
            counter.coordinates[j] = 0.0f;
        }
        if (j < 0)
            return;
    }
}

// Turns a part number into an inclusive range of first-axis indices. Starts of 0, 16, 33 give part
// 0 the indices 0..15 and part 1 the indices 16..32; an empty part does nothing. Without a task it
// runs part 0, which is how WriteLutTag computes the grid on the calling thread. Trouble is
// reported through job.failed, not through the result.
std::uint16_t RunLutPart(GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* userData)
{
    auto& job = *static_cast<LutGridJob*>(userData);
    std::int32_t part = task ? task->GetTaskIndex() : 0;
    auto first = static_cast<std::int32_t>(job.starts[part]);
    auto last = static_cast<std::int32_t>(job.starts[part + 1]) - 1;
    if (first <= last)
        RunLutRange(job, first, last);
    return 0;
}

} // namespace

// ---- defaults
// -----------------------------------------------------------------------------------------------

void InitProfileParameters(GSICCProfileParameters& p)
{
    // Pointers in the record are overwritten without being freed, so a caller that put its own
    // curves there stays responsible for them.
    p.description = GSString();
    p.notice = GSString();
    p.header = GSICCHeader();
    p.header.version = 0x04200000;
    p.header.deviceClass = ICCSignature("mntr");
    p.header.colorSpace = kICCColorSpaceRGB;
    // Lab is what the lookup table branch uses. As long as deviceToPCSGridPoints is 0,
    // WriteProfileFromParameters changes it to XYZ in its own copy of the header.
    p.header.connectionSpace = kICCColorSpaceLab;
    GSDate now(false);
    p.header.dateTime[0] = static_cast<std::uint16_t>(now.year);
    p.header.dateTime[1] = now.month;
    p.header.dateTime[2] = static_cast<std::uint16_t>(now.day);
    p.header.dateTime[3] = now.hour;
    p.header.dateTime[4] = now.minute;
    p.header.dateTime[5] = 0;
    p.header.fileSignature = kSigAcsp;
    p.header.platform = kSigAppl;
    p.header.manufacturer = kSigCreator;
    for (int i = 0; i < 3; ++i)
        p.header.illuminant[i] = kD50[i];
    p.header.creator = kSigCreator;
    p.mediaWhite[0] = 0.9505f;
    p.mediaWhite[1] = 1.0f;
    p.mediaWhite[2] = 1.089f;
    p.mediaBlack[0] = p.mediaBlack[1] = p.mediaBlack[2] = 0.0f;
    p.notice = GSString(gs::icc::kProfileNotice, -1, -2);
    p.gamma = 1.0f;
    // One curve, no curve objects and a gamma of 1: the matrix branch then writes a single
    // identity curve and lets the three RGB curve tags share it.
    p.curveCount = 1;
    p.curves = nullptr;
    // Zero selects the matrix and tone curve form; another value asks for lookup tables and then
    // also needs the deviceToPCS function.
    p.deviceToPCSGridPoints = 0;
    p.pcsToDeviceGridPoints = 0;
    p.userData = nullptr;
    p.deviceToPCS = nullptr;
    p.pcsToDevice = nullptr;
    p.threaded = 0;
    for (int i = 0; i < 3; ++i) {
        p.red[i] = kDefaultRed[i];
        p.green[i] = kDefaultGreen[i];
        p.blue[i] = kDefaultBlue[i];
    }
}

// Prepares the walk over a part of the grid, from first to last on the first axis. A negative last
// means the complete axis. Input counts outside 1..5 set the limits but no start position, which
// keeps the index writes inside the counter's arrays.
void InitLutGridCounter(GSLutGridCounter& counter, std::int32_t inputs, std::int32_t grid, std::int32_t first,
                        std::int32_t last)
{
    counter = GSLutGridCounter();
    counter.lastIndex = last < 0 ? grid - 1 : last;
    counter.gridPoints = grid;
    counter.lastAxis = inputs - 1;
    if (inputs < 1 || inputs > 5)
        return;
    counter.indices[0] = first;
    // With one input this is the same element as the one set above, so -1 replaces first.
    // RunLutRange does not read this entry, because it runs the last axis with a loop of its own.
    counter.indices[inputs - 1] = -1;
    // A grid of one point has no spacing: its only coordinate is 0.
    counter.coordinates[0] = grid > 1 ? static_cast<float>(first) / static_cast<float>(grid - 1) : 0.0f;
}

// ---- writer primitives
// ----------------------------------------------------------------------------------------

GSStatus GSICCProfileWriter::Begin(GSFile& file)
{
    // The file is kept as a plain pointer and must stay open until Finish. Dropping the old tags
    // lets one writer be used for several profiles in turn.
    m_file = &file;
    m_start = file.Tell();
    m_tags.ReleaseStorage();
    return m_start < 0 ? 1 : 0;
}

// Writes the 128 header bytes and, right after them, the tag count. The first field (the profile
// size) and the count are zeros until Finish knows them. A copy of the header is kept because the
// text writers choose their tag type by its version, so this has to run before any text.
GSStatus GSICCProfileWriter::WriteHeader(const GSICCHeader& header)
{
    if (!m_file)
        return 1;
    m_header = header;
    GSFile& f = *m_file;
    GSStatus s = f.WriteULong(0);
    // The status chain stops at the first failure: later writes are skipped and the failure is
    // carried to the end. The illuminant can fail as well, when a component does not fit its fixed
    // point format.
    s = s || f.WriteULong(header.cmmType) || f.WriteULong(header.version) ||
        f.WriteULong(header.deviceClass) || f.WriteULong(header.colorSpace) ||
        f.WriteULong(header.connectionSpace);
    for (int i = 0; i < 6; ++i)
        s = s || f.WriteUShort(header.dateTime[i]);
    s = s || f.WriteULong(header.fileSignature) || f.WriteULong(header.platform) ||
        f.WriteULong(header.flags) || f.WriteULong(header.manufacturer) || f.WriteULong(header.model) ||
        f.WriteULong(header.attributes[0]) || f.WriteULong(header.attributes[1]) ||
        f.WriteULong(header.renderingIntent) || WriteXYZNumber(f, header.illuminant) ||
        f.WriteULong(header.creator) || f.WriteBytes(header.profileID, 16) ||
        f.WriteBytes(header.reserved, 28) || f.WriteULong(0);
    return s ? 1 : 0;
}

// Notes the tag and reserves its 12-byte table entry with zeros for offset and size. The entry is
// written at the current position, so the tags must all be added after WriteHeader and before the
// first tag data. Ten tags, for example, put the first data at 128 + 4 + 120 = 252.
GSStatus GSICCProfileWriter::AddTag(std::uint32_t signature)
{
    if (!m_file)
        return 1;
    _GSICCTag tag;
    tag.signature = signature;
    if (m_tags.Append(tag) != 0)
        return 1;
    return (m_file->WriteULong(signature) || m_file->WriteULong(0) || m_file->WriteULong(0)) ? 1 : 0;
}

// Fills up with zeros to the next multiple of 4: after a tag that ends at 257 the remainder is 1
// and three zeros lead to 260. On a boundary nothing is written.
GSStatus GSICCProfileWriter::Pad()
{
    if (!m_file)
        return 1;
    static const unsigned char zeros[4] = {};
    // Tag data is aligned on 4 bytes from the profile's start.
    std::int64_t misalignment = (m_file->Tell() - m_start) & 3;
    return misalignment ? m_file->WriteBytes(zeros, 4 - misalignment) : 0;
}

// Searches from the end, so a signature listed twice means its last entry, as in the reader's
// FindTag. The pointer goes into the tag list; callers use it at once and do not hold it across
// AddTag.
_GSICCTag* GSICCProfileWriter::LastTag(std::uint32_t signature)
{
    for (std::int64_t i = m_tags.Count() - 1; i >= 0; --i)
        if (m_tags[i].signature == signature)
            return &m_tags[i];
    return nullptr;
}

// An unlisted signature is silently ignored, so a caller that needs to know must look first, as
// ShareTag does.
void GSICCProfileWriter::SetTag(std::uint32_t signature, std::uint32_t offset, std::uint32_t size)
{
    if (_GSICCTag* tag = LastTag(signature)) {
        tag->offset = offset;
        tag->size = size;
    }
}

GSStatus GSICCProfileWriter::StartTag(std::uint32_t signature)
{
    _GSICCTag* tag = LastTag(signature);
    if (!tag || !m_file)
        return 1;
    // Offsets are 32-bit. One that did not fit would be cut here, but Finish then refuses the
    // profile because its total length is beyond the same limit.
    tag->offset = static_cast<std::uint32_t>(m_file->Tell() - m_start);
    return 0;
}

// The size is taken before padding, so the table gives the true length. A curve tag with one gamma
// value has 4 + 4 + 4 + 2 = 14 bytes: 14 is recorded and two zeros follow.
GSStatus GSICCProfileWriter::EndTag(std::uint32_t signature)
{
    _GSICCTag* tag = LastTag(signature);
    if (!tag || !m_file)
        return 1;
    tag->size = static_cast<std::uint32_t>(m_file->Tell() - m_start - tag->offset);
    return Pad();
}

// Lets two table entries point to the same data, which ICC allows. Call it after EndTag of the
// source: before that the copied size is still 0 and Finish fails.
GSStatus GSICCProfileWriter::ShareTag(std::uint32_t signature, std::uint32_t sameAs)
{
    _GSICCTag* source = LastTag(sameAs);
    if (!source || !LastTag(signature))
        return 1;
    SetTag(signature, source->offset, source->size);
    return 0;
}

// Completes the profile by going back over the reserved places, so the file must be seekable. An
// offset of 0 is a reliable mark for a tag without data, since the header occupies that position.
GSStatus GSICCProfileWriter::Finish()
{
    if (!m_file)
        return 1;
    // A tag without data would make the profile unreadable: every listed tag must have been written.
    for (const _GSICCTag& tag : m_tags)
        if (tag.offset == 0 || tag.size == 0)
            return 1;
    GSFile& f = *m_file;
    std::int64_t end = f.Tell();
    if (end - m_start > UINT32_MAX)
        return 1;
    // The count sits directly behind the 128 header bytes and the table follows it. The entries
    // are rewritten in the order of the AddTag calls and so cover the reserved ones exactly.
    GSStatus s = f.Seek(m_start, 0) || f.WriteULong(static_cast<std::uint32_t>(end - m_start)) ||
                 f.Seek(m_start + 128, 0) || f.WriteULong(static_cast<std::uint32_t>(m_tags.Count()));
    for (const _GSICCTag& tag : m_tags)
        s = s || f.WriteULong(tag.signature) || f.WriteULong(tag.offset) || f.WriteULong(tag.size);
    // Back to the end, so that whatever the caller writes next follows the profile instead of
    // overwriting its data.
    s = s || f.Seek(end, 0);
    return s ? 1 : 0;
}

// Writes an 'mluc' tag with one record. The caller must have checked that there is a file.
GSStatus GSICCProfileWriter::WriteMultiLocalized(const std::u16string& units)
{
    GSFile& f = *m_file;
    // The length is in bytes, two per UTF-16 unit, and no terminating zero is added. The text
    // offset counts from the start of the tag: 16 bytes up to the record plus the record's 12 make
    // 28. Five units give a length of 10 and a tag of 38 bytes.
    GSStatus s = f.WriteULong(kSigMluc) || f.WriteULong(0) || f.WriteULong(1) || f.WriteULong(12) ||
                 f.WriteUShort(0x656E) || f.WriteUShort(0x4555) ||
                 f.WriteULong(static_cast<std::uint32_t>(2 * units.size())) || f.WriteULong(28);
    for (char16_t unit : units)
        s = s || f.WriteUShort(unit);
    return s ? 1 : 0;
}

// Writes 'mluc' from version 4 on, otherwise the older 'desc' type with the text twice, once as
// bytes and once as UTF-16.
GSStatus GSICCProfileWriter::WriteDescription(const GSString& text)
{
    if (!m_file)
        return 1;
    GSFile& f = *m_file;
    std::u16string units = text.ToBSTR();
    if (m_header.version >= 0x04000000)
        return WriteMultiLocalized(units);
    std::int64_t length = text.Length();
    static const unsigned char zeros[67] = {};
    // Both counts include the terminating zero and are taken separately, as the two forms of a
    // text can differ in length. An empty text is valid: a count of 1 and just the zero.
    GSStatus s = f.WriteULong(kSigDesc) || f.WriteULong(0) ||
                 f.WriteULong(static_cast<std::uint32_t>(length + 1)) ||
                 (length > 0 && f.WriteBytes(text.CString(), length)) || f.WriteChar(0) || f.WriteULong(0) ||
                 f.WriteULong(static_cast<std::uint32_t>(units.size() + 1));
    for (char16_t unit : units)
        s = s || f.WriteUShort(unit);
    // The first zero ends the UTF-16 text. The rest is the empty ScriptCode part, whose 67-byte
    // field has a fixed size and must be present even when unused. "RGB" makes a tag of 102 bytes.
    s = s || f.WriteUShort(0) || f.WriteUShort(0) || f.WriteChar(0) || f.WriteBytes(zeros, 67);
    return s ? 1 : 0;
}

// Writes a 'curv' tag. A count of 0 stands for the identity, a count of 1 for an exponent.
GSStatus GSICCProfileWriter::WriteGammaCurve(float gamma)
{
    if (!m_file)
        return 1;
    GSFile& f = *m_file;
    if (NearlyZeroOrOne(gamma))
        return (f.WriteULong(kSigCurv) || f.WriteULong(0) || f.WriteULong(0)) ? 1 : 0;
    // The exponent is stored in 1/256 steps: 2.2 gives 563.2, stored as 563, which reads back as
    // about 2.199. NaN and values above 65535, a gamma of about 256, are refused because they do
    // not fit in 16 bits.
    double value = std::floor(gamma * 256.0 + 0.49);
    if (!(value >= 0.0) || value > 65535.0)
        return 1;
    return (f.WriteULong(kSigCurv) || f.WriteULong(0) || f.WriteULong(1) ||
            f.WriteUShort(static_cast<std::uint16_t>(value)))
               ? 1
               : 0;
}

// Writes a sampled 'curv' tag of 12 + 2048 bytes. The count goes out before the samples are
// computed, so it must stay equal to the size of the table below.
GSStatus GSICCProfileWriter::WriteCurveTable(const GSCurve& curve)
{
    if (!m_file)
        return 1;
    GSFile& f = *m_file;
    if (f.WriteULong(kSigCurv) || f.WriteULong(0) || f.WriteULong(1024))
        return 1;
    // The table always holds 1024 entries, also for an identity curve.
    std::vector<std::uint16_t> table(1024);
    curve.FillWordTable(1024, 65535, table.data());
    for (std::uint16_t v : table)
        if (f.WriteUShort(v) != 0)
            return 1;
    return 0;
}

GSStatus GSICCProfileWriter::WriteCopyright(const GSString& text)
{
    if (!m_file)
        return 1;
    // Version 4 has no 'text' type: its texts are multi-localized.
    if (m_header.version >= 0x04000000)
        return WriteMultiLocalized(text.ToBSTR());
    return WriteText(text);
}

// The 'text' type has no length field: its end comes from the tag size and the terminating zero.
// "No" gives 8 + 2 + 1 = 11 bytes.
GSStatus GSICCProfileWriter::WriteText(const GSString& text)
{
    if (!m_file)
        return 1;
    GSFile& f = *m_file;
    std::int64_t length = text.Length();
    return (f.WriteULong(kSigText) || f.WriteULong(0) ||
            (length > 0 && f.WriteBytes(text.CString(), length)) || f.WriteChar(0))
               ? 1
               : 0;
}

GSStatus GSICCProfileWriter::WriteXYZType(const float xyz[3])
{
    if (!m_file)
        return 1;
    return (m_file->WriteULong(kSigXYZ) || m_file->WriteULong(0) || WriteXYZNumber(*m_file, xyz)) ? 1 : 0;
}

// ---- numbers and curves
// ------------------------------------------------------------------------------------

GSStatus WriteS15Fixed16(GSFile& file, float value)
{
    // Fixed point with 16 fraction bits: 0.9642 * 65536 = 63189.8, stored as 63190. NaN and values
    // outside about -32768..32768 fail instead of wrapping around.
    double v = std::floor(static_cast<double>(value) * 65536.0 + 0.49);
    if (!(v >= INT32_MIN) || v > INT32_MAX)
        return 1;
    return file.WriteLong(static_cast<std::int32_t>(v));
}

GSStatus WriteXYZNumber(GSFile& file, const float xyz[3])
{
    return (WriteS15Fixed16(file, xyz[0]) || WriteS15Fixed16(file, xyz[1]) || WriteS15Fixed16(file, xyz[2]))
               ? 1
               : 0;
}

// Writes the same curve once per channel, without a type or an entry count. The number of entries
// depends on the curve, 2 for an identity and 1024 otherwise, so the caller must have written the
// matching count.
GSStatus WriteCurveSamples16(GSFile& file, std::int32_t tables, const GSCurve& curve)
{
    if (curve.IsIdentity()) {
        for (std::int32_t t = 0; t < tables; ++t)
            if (file.WriteUShort(0) || file.WriteUShort(65535))
                return 1;
        return 0;
    }
    std::vector<unsigned char> bytes(2048);
    std::vector<std::uint16_t> table(1024);
    curve.FillWordTable(1024, 65535, table.data());
    // The big-endian bytes are built once and then written for each table.
    for (std::size_t i = 0; i < table.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(table[i] >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(table[i]);
    }
    for (std::int32_t t = 0; t < tables; ++t)
        if (file.WriteBytes(bytes.data(), 2048) != 0)
            return 1;
    return 0;
}

// The 8-bit table type has no entry counts: a table has 256 bytes by definition, so an identity is
// written in full too.
GSStatus WriteCurveSamples8(GSFile& file, std::int32_t tables, const GSCurve& curve)
{
    std::uint8_t table[256];
    curve.FillByteTable(256, 255, table);
    for (std::int32_t t = 0; t < tables; ++t)
        if (file.WriteBytes(table, 256) != 0)
            return 1;
    return 0;
}

// ---- LUT tags
// ----------------------------------------------------------------------------------------------

GSStatus WriteLutTag(GSFile& file, bool sixteen, bool xyzConnection, std::int32_t deviceType,
                     std::int32_t direction, const GSCurve& curve, std::int32_t grid,
                     GSICCSampleFunction function, void* userData, bool threaded)
{
    // Writes a complete 'mft1' or 'mft2' tag: head, matrix, input tables, grid, output tables, in
    // this fixed order. The device side has one to four channels and the connection side three;
    // direction decides which of them is the input. The given curve belongs to the device side,
    // and the connection side gets an identity. StartTag and EndTag are the caller's job.
    const std::int32_t d = ChannelCountOfType(deviceType);
    if (d < 1 || d > 4)
        return 1;
    // A grid needs two points at least (its spacing is 1 / (points - 1)) and fits in the tag's byte.
    if (grid != 0 && (grid < 2 || grid > 255 || !function))
        return 1;
    const bool toPCS = direction == kICCDeviceToPCS;
    const std::int32_t in = toPCS ? d : 3;
    const std::int32_t out = toPCS ? 3 : d;
    const GSCurve identity;
    const GSCurve& inCurve = toPCS ? curve : identity;
    const GSCurve& outCurve = toPCS ? identity : curve;

    // A grid of 0 asks for the built-in table with two points per axis, so 2 is what the tag must
    // say.
    GSStatus s = file.WriteULong(sixteen ? kSigMft2 : kSigMft1) || file.WriteULong(0) || file.WriteChar(in) ||
                 file.WriteChar(out) || file.WriteChar(grid == 0 ? 2 : grid) || file.WriteChar(0);
    // The 3 x 3 matrix as an identity: indices 0, 4 and 8 are the diagonal and 0x10000 is 1.0 in
    // fixed point.
    for (int i = 0; i < 9; ++i)
        s = s || file.WriteLong(i % 4 == 0 ? 0x10000 : 0);
    if (s)
        return 1;

    bool inIdentity = inCurve.IsIdentity();
    bool outIdentity = outCurve.IsIdentity();
    if (sixteen) {
        std::uint16_t inEntries = inIdentity ? 2 : 1024;
        // These counts must agree with what WriteCurveSamples16 writes. As one of the two curves
        // is the identity, at most one side has 1024 entries.
        std::uint16_t outEntries = inIdentity && !outIdentity ? 1024 : 2;
        if (file.WriteUShort(inEntries) || file.WriteUShort(outEntries) ||
            WriteCurveSamples16(file, in, inCurve))
            return 1;
    } else if (WriteCurveSamples8(file, in, inCurve) != 0) {
        return 1;
    }

    const bool labPCS = !xyzConnection;
    const int bytesPerSample = sixteen ? 2 : 1;
    if (grid > 0) {
        // Lab scaling belongs to connection values, so it is used when the grid's outputs are Lab.
        // Towards the device the outputs are plain channel values with the default scale.
        SampleEncoding encoding = toPCS && labPCS ? LabPCSEncoding(sixteen) : SampleEncoding();
        encoding.sixteen = sixteen;
        std::int64_t points = 1;
        for (std::int32_t i = 0; i < in; ++i)
            points *= grid;
        std::int64_t bytes = points * out * bytesPerSample;
        // The product cannot overflow 64 bits, with at most 255 points on four axes. With four
        // inputs, three outputs and 16 bits, 81 points per axis still pass (258,280,326 bytes) and
        // 82 do not. By now the head of the tag is in the file, so the caller must give up the
        // profile on failure.
        if (bytes > kMaxGridBytes)
            return 1;
        std::unique_ptr<unsigned char[]> buffer(
            new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
        if (!buffer)
            return 1;
        LutGridJob job;
        job.inputs = in;
        job.outputs = out;
        job.grid = grid;
        job.bytesPerSample = bytesPerSample;
        job.sliceBytes = bytes / grid;
        job.encoding = encoding;
        job.function = function;
        job.userData = userData;
        job.buffer = buffer.get();
        GSGenericThreadActionObject* pool = nullptr;
        // More than one input is required and not just a matter of speed: RunLutRange fills a
        // one-input grid completely in every part, and a second part would write past the end of
        // the buffer.
        if (threaded && grid >= 32 && in > 1 && IsOutsideWorkerThread() && IsThreadPoolEnabled())
            pool = GetStartedThreadPool();
        std::int64_t parts = 1;
        if (pool && pool->GetWorkerCount() > 0)
            parts = pool->SplitRange(grid, 4, &job.starts);
        // The job and the buffer belong to this call, so every part must have finished before
        // job.failed is read and the buffer is written.
        if (parts > 1) {
            (void)pool->RunParallel(static_cast<std::int32_t>(parts), RunLutPart,
                                    &job); // every part answers 0
        } else {
            job.starts.ReleaseStorage();
            // Two starts fit the array's own room: these cannot fail.
            (void)job.starts.Append(0);
            (void)job.starts.Append(grid);
            RunLutPart(nullptr, nullptr, &job);
        }
        if (job.failed || file.WriteBytes(buffer.get(), bytes) != 0)
            return 1;
    } else {
        // Two points per axis with fixed values.
        std::vector<double> values;
        // Two grey points, black and white. In Lab they differ in L while a and b stay at 0.5, the
        // neutral value; in XYZ the three components rise together.
        if (in == 1 && out == 3 && toPCS) {
            if (labPCS)
                values = {0.0, 0.5, 0.5, 1.0, 0.5, 0.5};
            else
                values = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
        } else if (in == 3 && out == 1 && labPCS) {
            // Lab to grey: the first axis varies slowest, so the first four corners have L = 0 and
            // the last four L = 1. The output follows L and ignores a and b.
            values = {0, 0, 0, 0, 1, 1, 1, 1};
        } else if (in == 3 && out == 3) {
            // The eight corners map to themselves, with the highest bit of c on the first axis: c
            // = 5 gives 1, 0, 1. Interpolating between them yields the identity.
            for (int c = 0; c < 8; ++c) {
                values.push_back((c >> 2) & 1);
                values.push_back((c >> 1) & 1);
                values.push_back(c & 1);
            }
        } else {
            // There is no built-in table for other channel counts, such as four-channel devices:
            // these need a grid and a sample function.
            return 1;
        }
        // Grey to Lab: L up to 65280, a and b neutral at 32768 like in every other table. The
        // three-channel identity keeps its values as they are.
        bool labOut = toPCS && labPCS && in == 1;
        for (std::size_t i = 0; i < values.size(); ++i) {
            int k = static_cast<int>(i % static_cast<std::size_t>(out));
            std::uint32_t v;
            // For grey to Lab in 16 bits, white is stored as 65280, 32768, 32768. The last scale
            // takes 1.0 to 65535.5, which the rounding by floor brings to 65535.
            if (!sixteen)
                v = EncodeSample(values[i], 256.0, 255.0);
            else if (labOut && k == 0)
                v = EncodeSample(values[i], 65280.0, 65280.0);
            else if (labOut)
                v = EncodeSample(values[i], 65536.0, 65535.0);
            else
                v = EncodeSample(values[i], 65535.5, 65535.5);
            if (sixteen ? file.WriteUShort(static_cast<std::uint16_t>(v))
                        : file.WriteChar(static_cast<int>(v)))
                return 1;
        }
    }

    // The output tables close the tag. Towards the device they carry the tone curve, otherwise the
    // identity.
    if (sixteen)
        return WriteCurveSamples16(file, out, outCurve);
    return WriteCurveSamples8(file, out, outCurve);
}

// Expresses a gamma against Lab lightness as a curve and leaves the grid to the built-in two-point
// table. The gamma must not be 0, since its reciprocal is the exponent; WriteStandardProfile
// passes 1 in place of 0 or a negative value.
GSStatus WriteLabToneLut(GSFile& file, bool sixteen, std::int32_t deviceType, float gamma,
                         std::int32_t direction)
{
    GSCurve curve;
    // The 62 inner points are packed more densely near black: x is about 0.004 at the first and
    // 0.94 at the last. The ends, 0 and 1, are not inserted here.
    for (std::int32_t i = 1; i <= 62; ++i) {
        double t = i / 63.0;
        double x = t / (3.0 * (1.0 - t) + 1.0);
        double Y = x > 0.008856 ? std::pow(0.862069 * x + 0.13793103, 3.0) : 0.11070618 * x;
        // x is lightness and Y the luminance for it. At i = 42, t = 2/3 gives x = 0.333, Y =
        // 0.0769 and, with a gamma of 2.2, a device value of 0.312.
        double y = std::pow(Y, 1.0 / gamma);
        if (direction == kICCDeviceToPCS) {
            // The points so far lead from lightness to device. Swapping the coordinates gives the
            // inverse curve for the other direction, without solving for it.
            std::swap(x, y);
            y = std::min(1.0, std::max(0.0, y));
        }
        curve.InsertPoint(GSCurve::Point{static_cast<float>(x), static_cast<float>(y)}, false);
    }
    return WriteLutTag(file, sixteen, false, deviceType, direction, curve, 0, nullptr, nullptr, false);
}

// ---- profile builders -------------------------------------------------------------------------------------

GSStatus WriteMatrixProfile(GSFile& file, std::int32_t kind, const GSString& description, const float* white,
                            const float* black, float gamma, const GSCurve* curve, const float* colorants)
{
    // Kind 0 is a grey profile and kind 1 an RGB profile; others are refused before anything is
    // written.
    if (kind != 0 && kind != 1)
        return 1;
    GSICCProfileWriter w;
    GSICCHeader header = FixedHeader();
    header.deviceClass = ICCSignature("mntr");
    header.colorSpace = kind == 0 ? kICCColorSpaceGrey : kICCColorSpaceRGB;
    header.connectionSpace = kICCColorSpaceXYZ;
    if (w.Begin(file) || w.WriteHeader(header))
        return 1;
    // The array has room for exactly the largest case: three common tags, the black point and six
    // for RGB. Another tag needs a larger array.
    std::uint32_t tags[10] = {kSigDesc, kSigCprt, kSigWtpt};
    int count = 3;
    if (black)
        tags[count++] = kSigBkpt;
    if (kind == 1) {
        for (std::uint32_t tag : {kSigRTRC, kSigGTRC, kSigBTRC, kSigRXYZ, kSigGXYZ, kSigBXYZ})
            tags[count++] = tag;
    } else {
        tags[count++] = kSigKTRC;
    }
    for (int i = 0; i < count; ++i)
        if (w.AddTag(tags[i]) != 0)
            return 1;

    GSString text = description;
    if (text.Length() == 0)
        text = GSString(kind == 0 ? "Gray" : "RGB");
    if (w.StartTag(kSigDesc) || w.WriteDescription(text) || w.EndTag(kSigDesc))
        return 1;
    std::uint32_t curveTag = kind == 1 ? kSigRTRC : kSigKTRC;
    GSStatus s = w.StartTag(curveTag);
    // A real curve takes precedence and the gamma is then ignored; with no curve or an identity
    // the gamma counts.
    if (curve && !curve->IsIdentity())
        s = s || w.WriteCurveTable(*curve);
    else
        s = s || w.WriteGammaCurve(gamma);
    s = s || w.EndTag(curveTag);
    // The three channels have the same curve, so its data is stored once. This has to follow
    // EndTag of the red curve, which sets the size to copy.
    if (kind == 1)
        s = s || w.ShareTag(kSigGTRC, kSigRTRC) || w.ShareTag(kSigBTRC, kSigRTRC);
    s = s || w.StartTag(kSigWtpt) || w.WriteXYZType(white ? white : kD50) || w.EndTag(kSigWtpt);
    if (kind == 1) {
        // Nine floats are expected: X, Y, Z of red, then green, then blue. Null selects the
        // default colorants.
        const float* red = colorants ? colorants : kDefaultRed;
        const float* green = colorants ? colorants + 3 : kDefaultGreen;
        const float* blue = colorants ? colorants + 6 : kDefaultBlue;
        s = s || w.StartTag(kSigRXYZ) || w.WriteXYZType(red) || w.EndTag(kSigRXYZ);
        s = s || w.StartTag(kSigGXYZ) || w.WriteXYZType(green) || w.EndTag(kSigGXYZ);
        s = s || w.StartTag(kSigBXYZ) || w.WriteXYZType(blue) || w.EndTag(kSigBXYZ);
    }
    if (black)
        s = s || w.StartTag(kSigBkpt) || w.WriteXYZType(black) || w.EndTag(kSigBkpt);
    // The copyright tag is listed, so it is written too.
    s = s || w.StartTag(kSigCprt) || w.WriteCopyright(GSString(gs::icc::kProfileNotice, -1, -2)) ||
        w.EndTag(kSigCprt);
    return (s || w.Finish()) ? 1 : 0;
}

GSStatus WriteMatrixProfileFromChromaticities(GSFile& file, std::int32_t kind, const GSString& description,
                                              const float* whiteXY, const float* blackXY, float gamma,
                                              const GSCurve* curve, const float* primariesXY)
{
    float white[3];
    ChromaticityToXYZ(whiteXY, white);
    float black[3];
    // Black point and primaries are optional. A missing one is passed on as null, so that no
    // 'bkpt' tag is written or the default colorants are used, and the unfilled local array is not
    // read.
    if (blackXY)
        ChromaticityToXYZ(blackXY, black);
    float colorants[9];
    if (primariesXY) {
        for (int i = 0; i < 3; ++i) {
            // Two chromaticity values per primary become three XYZ values, in the order red,
            // green, blue that WriteMatrixProfile expects.
            ChromaticityToXYZ(primariesXY + 2 * i, colorants + 3 * i);
            NormalizeXYZSum(colorants + 3 * i);
        }
    }
    return WriteMatrixProfile(file, kind, description, white, blackXY ? black : nullptr, gamma, curve,
                              primariesXY ? colorants : nullptr);
}

GSStatus WriteProfileFromParameters(GSFile& file, const GSICCProfileParameters& p)
{
    GSICCProfileWriter w;
    GSICCHeader header = p.header;
    // A matrix/tone-curve RGB profile maps the device to XYZ by its colorants: its connection space
    // is XYZ whatever the record says (other programs take the header's word for it).
    if (p.deviceToPCSGridPoints == 0 && header.deviceClass == ICCSignature("mntr") &&
        header.colorSpace == kICCColorSpaceRGB)
        header.connectionSpace = kICCColorSpaceXYZ;
    if (w.Begin(file) || w.WriteHeader(header))
        return 1;
    if (w.AddTag(kSigDesc) || w.AddTag(kSigCprt))
        return 1;
    if (header.deviceClass == kICCClassLink) {
        // Device links are not written: the profile fails whatever the tags do.
        (void)w.AddTag(kSigPseq);
        (void)w.AddTag(kSigA2B0);
        return 1;
    }
    // A black point of exactly 0, 0, 0, the default, means that no 'bkpt' tag is listed or
    // written. The same flag guards both places, since a listed tag without data makes Finish
    // fail.
    bool hasBlack = p.mediaBlack[0] != 0.0f || p.mediaBlack[1] != 0.0f || p.mediaBlack[2] != 0.0f;
    GSStatus s = w.AddTag(kSigWtpt);
    if (hasBlack)
        s = s || w.AddTag(kSigBkpt);
    bool lut = p.deviceToPCSGridPoints != 0;
    bool rgb = false;
    if (lut) {
        // Both directions are listed even when pcsToDeviceGridPoints is 0; that table then gets
        // the built-in two-point grid.
        s = s || w.AddTag(kSigA2B0) || w.AddTag(kSigB2A0);
    } else if (header.deviceClass == ICCSignature("mntr") && header.colorSpace == kICCColorSpaceRGB) {
        rgb = true;
        for (std::uint32_t tag : {kSigRTRC, kSigGTRC, kSigBTRC, kSigRXYZ, kSigGXYZ, kSigBXYZ})
            s = s || w.AddTag(tag);
    } else if (header.colorSpace == kICCColorSpaceGrey) {
        s = s || w.AddTag(kSigKTRC);
    } else {
        // Without lookup tables only RGB display profiles and grey profiles can be described, so
        // other colour spaces need a device-to-PCS grid.
        return 1;
    }
    if (s)
        return 1;

    if (lut) {
        std::int32_t model = ColorModeFromICCColorSpace(header.colorSpace);
        if (model < 0)
            return 1;
        GSCurve deviceCurve;
        // One curve serves all device channels of both tables: further entries of p.curves are not
        // read in this branch.
        if (p.curves)
            deviceCurve = p.curves[0];
        else if (!NearlyZeroOrOne(p.gamma)) {
            // A gamma curve: the identity's ends and nine points between them.
            deviceCurve.MakeEmpty();
            for (int i = 0; i <= 10; ++i) {
                float x = i / 10.0f;
                deviceCurve.AppendPoint(GSCurve::Point{x, std::pow(x, p.gamma)});
            }
        }
        bool xyz = header.connectionSpace == kICCColorSpaceXYZ;
        s = s || w.StartTag(kSigA2B0) ||
            WriteLutTag(file, true, xyz, model, kICCDeviceToPCS, deviceCurve, p.deviceToPCSGridPoints,
                        p.deviceToPCS, p.userData, p.threaded != 0) ||
            w.EndTag(kSigA2B0);
        s = s || w.StartTag(kSigB2A0) ||
            WriteLutTag(file, true, xyz, model, kICCPCSToDevice, deviceCurve, p.pcsToDeviceGridPoints,
                        p.pcsToDevice, p.userData, p.threaded != 0) ||
            w.EndTag(kSigB2A0);
    } else {
        // Fewer than three curves for RGB means that the first one serves all channels. With three
        // or more the channels get separate data, even if the curves are equal.
        std::int32_t blocks = rgb && p.curveCount >= 3 ? 3 : 1;
        const std::uint32_t rgbTags[3] = {kSigRTRC, kSigGTRC, kSigBTRC};
        // The test of s in the loop condition matters: the body assigns s anew, so going on after
        // a failure would lose it.
        for (std::int32_t i = 0; i < blocks && !s; ++i) {
            std::uint32_t tag = rgb ? rgbTags[i] : kSigKTRC;
            s = w.StartTag(tag);
            if (p.curves && !p.curves[i].IsIdentity()) {
                // Writing to the file directly is fine, because EndTag measures the tag by the
                // file position. The count of 1024 is right because identities, for which
                // WriteCurveSamples16 writes two entries, take the other branch.
                s = s || file.WriteULong(kSigCurv) || file.WriteULong(0) || file.WriteULong(1024) ||
                    WriteCurveSamples16(file, 1, p.curves[i]);
            } else {
                s = s || w.WriteGammaCurve(p.gamma);
            }
            s = s || w.EndTag(tag);
        }
        if (rgb && blocks == 1)
            s = s || w.ShareTag(kSigGTRC, kSigRTRC) || w.ShareTag(kSigBTRC, kSigRTRC);
        if (rgb) {
            s = s || w.StartTag(kSigRXYZ) || w.WriteXYZType(p.red) || w.EndTag(kSigRXYZ);
            s = s || w.StartTag(kSigGXYZ) || w.WriteXYZType(p.green) || w.EndTag(kSigGXYZ);
            s = s || w.StartTag(kSigBXYZ) || w.WriteXYZType(p.blue) || w.EndTag(kSigBXYZ);
        }
    }
    s = s || w.StartTag(kSigWtpt) || w.WriteXYZType(p.mediaWhite) || w.EndTag(kSigWtpt);
    if (hasBlack)
        s = s || w.StartTag(kSigBkpt) || w.WriteXYZType(p.mediaBlack) || w.EndTag(kSigBkpt);
    GSString description = p.description;
    // An empty description is replaced by the file's name and, if that is empty too, by a fixed
    // word, so the tag does not end up without text.
    if (description.Length() == 0)
        description = file.GetFileSpec().GetFileName(false);
    if (description.Length() == 0)
        description = GSString("Dummy");
    s = s || w.StartTag(kSigDesc) || w.WriteDescription(description) || w.EndTag(kSigDesc);
    GSString notice = p.notice.Length() > 0 ? p.notice : GSString("No");
    s = s || w.StartTag(kSigCprt) || w.WriteCopyright(notice) || w.EndTag(kSigCprt);
    return (s || w.Finish()) ? 1 : 0;
}

// The program's sRGB profile: a version 2 display profile with the sRGB primaries adapted to D50
// (Bradford), the D65 media white and the sRGB tone curve sampled at 1024 points.
[[nodiscard]] static GSStatus WriteSRGBProfile(GSFile& file)
{
    static const float kSRGBColorants[9] = {0.43607f, 0.22249f, 0.01392f, 0.38515f, 0.71687f,
                                            0.09708f, 0.14307f, 0.06061f, 0.7141f};
    static const float kD65[3] = {0.95045f, 1.0f, 1.08905f};
    GSCurve curve;
    curve.MakeEmpty();
    curve.SetTypeValue(GSCurve::CurveLinear);
    // The sRGB transfer function from encoded to linear values: straight up to 0.04045, a power
    // curve above; 0.5 gives about 0.214. The 1024 points match the number of entries
    // WriteCurveTable writes.
    for (int i = 0; i < 1024; ++i) {
        double v = i / 1023.0;
        double y = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        curve.AppendPoint(GSCurve::Point{static_cast<float>(v), static_cast<float>(y)});
    }
    // The gamma of 2.2 has no effect here, as a curve that is not the identity takes precedence in
    // WriteMatrixProfile.
    return WriteMatrixProfile(file, 1, GSString("sRGB IEC61966-2.1"), kD65, nullptr, 2.2f, &curve,
                              kSRGBColorants);
}

GSStatus WriteStandardProfile(GSFile& file, std::int32_t type, const float* white, const float* black,
                              float gamma, const GSCurve* curve)
{
    // The sRGB profile is fixed: white, black, gamma and curve are ignored for it.
    if (type == 1)
        return WriteSRGBProfile(file);
    GSICCProfileWriter w;
    GSICCHeader header = FixedHeader();
    header.deviceClass = ICCSignature("spac");
    const char* description = nullptr;
    switch (type) {
    case 12:
        header.colorSpace = header.connectionSpace = kICCColorSpaceLab;
        description = "Lab";
        break;
    case 14:
        header.colorSpace = header.connectionSpace = kICCColorSpaceXYZ;
        description = "XYZ";
        break;
    case 0:
        header.colorSpace = kICCColorSpaceGrey;
        header.connectionSpace = kICCColorSpaceLab;
        description = "Gray";
        break;
    default:
        return 1;
    }
    if (w.Begin(file) || w.WriteHeader(header))
        return 1;
    std::vector<std::uint32_t> tags = {kSigDesc, kSigCprt, kSigWtpt};
    if (black)
        tags.push_back(kSigBkpt);
    tags.push_back(kSigB2A0);
    tags.push_back(kSigA2B0);
    for (std::uint32_t tag : tags)
        if (w.AddTag(tag) != 0)
            return 1;
    GSStatus s = w.StartTag(kSigDesc) || w.WriteDescription(GSString(description)) || w.EndTag(kSigDesc);
    // The Lab profile gets 8-bit tables, the others 16-bit ones.
    bool sixteen = type != 12;
    // An identity curve counts as no curve, so it does not force the tone branch below.
    if (curve && curve->IsIdentity())
        curve = nullptr;
    const std::int32_t channels = ChannelCountOfType(type);
    // Grey ends up here whatever the gamma is, because the shared table below needs as many device
    // channels as connection channels.
    bool tone = !(gamma == 0.0f || std::fabs(gamma - 1.0f) < 1e-5f) || curve || channels != 3;
    if (tone) {
        float g = gamma > 0.0f ? gamma : 1.0f;
        s = s || w.StartTag(kSigB2A0) || WriteLabToneLut(file, sixteen, type, g, kICCPCSToDevice) ||
            w.EndTag(kSigB2A0);
        s = s || w.StartTag(kSigA2B0) || WriteLabToneLut(file, sixteen, type, g, kICCDeviceToPCS) ||
            w.EndTag(kSigA2B0);
    } else {
        // With three channels on both sides and no tone change, the table is the same in both
        // directions. It is written once and the second tag shares it.
        const GSCurve identity;
        s = s || w.StartTag(kSigA2B0) ||
            WriteLutTag(file, sixteen, false, type, kICCDeviceToPCS, identity, 0, nullptr, nullptr, false) ||
            w.EndTag(kSigA2B0) || w.ShareTag(kSigB2A0, kSigA2B0);
    }
    s = s || w.Pad();
    s = s || w.StartTag(kSigWtpt) || w.WriteXYZType(white ? white : kD50) || w.EndTag(kSigWtpt);
    if (black)
        s = s || w.StartTag(kSigBkpt) || w.WriteXYZType(black) || w.EndTag(kSigBkpt);
    s = s || w.StartTag(kSigCprt) || w.WriteCopyright(GSString(gs::icc::kProfileNotice, -1, -2)) ||
        w.EndTag(kSigCprt);
    return (s || w.Finish()) ? 1 : 0;
}
