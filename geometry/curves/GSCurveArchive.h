#pragma once
// The archive form of a tone curve belongs to the curves of the filter framework. Values that
// store a curve (line style width curves, inks with tone curves) write and read it through the
// forms registered here; until they are registered, writing a curve answers 1 (nothing is
// written as if it were stored) and HasCurveArchiveForms is false, so readers pass stored curves
// over.

#include "foundation/object/GSObject.h"

class GSCurve;
class GSFile;

using GSCurveArchiveWriter = GSStatus (*)(const GSCurve& curve, GSFile* file);
using GSCurveArchiveReader = GSStatus (*)(GSCurve& curve, GSFile* file);

void SetCurveArchiveForms(GSCurveArchiveWriter writer, GSCurveArchiveReader reader);
bool HasCurveArchiveForms();
// 1 when no form is registered.
[[nodiscard]] GSStatus WriteCurveArchive(const GSCurve& curve, GSFile* file);
[[nodiscard]] GSStatus ReadCurveArchive(GSCurve& curve, GSFile* file);
