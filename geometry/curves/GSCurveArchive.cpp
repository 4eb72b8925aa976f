#include "geometry/curves/GSCurveArchive.h"

#include <atomic>

namespace {

std::atomic<GSCurveArchiveWriter> g_writer{nullptr};
std::atomic<GSCurveArchiveReader> g_reader{nullptr};

} // namespace

void SetCurveArchiveForms(GSCurveArchiveWriter writer, GSCurveArchiveReader reader)
{
    g_writer.store(writer);
    g_reader.store(reader);
}

bool HasCurveArchiveForms()
{
    return g_writer.load() != nullptr && g_reader.load() != nullptr;
}

GSStatus WriteCurveArchive(const GSCurve& curve, GSFile* file)
{
    GSCurveArchiveWriter writer = g_writer.load();
    return writer ? writer(curve, file) : 1;
}

GSStatus ReadCurveArchive(GSCurve& curve, GSFile* file)
{
    GSCurveArchiveReader reader = g_reader.load();
    return reader ? reader(curve, file) : 1;
}
