#pragma once
// The archive form through which values that store a tone curve (line style width curves, inks
// with tone curves) write and read it. GSCurve's own form (GSCurve::Write, GSCurve::Read) is
// registered from the start; a caller may put another pair in its place, and null puts the
// curve's own form back.

#include "foundation/object/GSObject.h"

class GSCurve;
class GSFile;

using GSCurveArchiveWriter = GSStatus (*)(const GSCurve& curve, GSFile* file);
using GSCurveArchiveReader = GSStatus (*)(GSCurve& curve, GSFile* file);

void SetCurveArchiveForms(GSCurveArchiveWriter writer, GSCurveArchiveReader reader);
// True while forms are registered (always, since the curve's own form is the default).
bool HasCurveArchiveForms();
[[nodiscard]] GSStatus WriteCurveArchive(const GSCurve& curve, GSFile* file);
[[nodiscard]] GSStatus ReadCurveArchive(GSCurve& curve, GSFile* file);
