// The archived and dictionary forms of fonts, and the one way a stored font is applied.
//
// Archived font object (the framing of every tagged archive object: version, fields, end mark):
//   version 0x105; tag 5 PostScript name and tag 0 family name (or, for a font not installed,
//   tag 0 its name, tag 5 its PostScript name and tag 6 its name kind); tag 1 size, horizontal
//   scale (floats) and weight (32-bit); tag 8 stretch (variable-length, when set); tag 2 style
//   byte (16-bit) and pitch-and-family byte; tag 4 (empty) for reference measuring; tag 7 the
//   feature list; tag 3 character set (16-bit).
// The fixed layouts of versions 0x100 and 0x101 carry their fields right after the version, with
// no tags and no end mark, as the fixed layouts of the other archived values do.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/value/GSFont.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

namespace {

constexpr std::uint16_t kFontVersion = 0x105;
constexpr std::uint16_t kFeaturesVersion = 0x100;
constexpr std::uint16_t kFeaturesOwnArchiveVersion = 0x200;

// Each step of a write stops the chain at its first failure.
struct WriteChain
{
    GSStatus status = 0;
    template <class Step> WriteChain& operator()(Step&& step)
    {
        if (status == 0)
            status = step() != 0 ? 1 : 0;
        return *this;
    }
};

} // namespace

// ---- the feature list ----------------------------------------------------------------------------------

GSStatus GSFont::FeatureArray::Write(GSFile& file, bool standalone) const
{
    if (standalone && file.GetObjectTable() != nullptr)
        return 1; // archive sessions do not nest
    GSTagWriter writer(&file);
    if (writer.BeginObject(standalone ? kFeaturesOwnArchiveVersion : kFeaturesVersion) != 0)
        return 1;
    if (standalone)
        file.BeginWriteArchive(1);
    WriteChain chain;
    if (Count() > 0) {
        chain([&] { return writer.BeginTag(1); })([&] { return file.WriteCount(Count()); });
        for (std::int64_t i = 0; i < Count(); ++i)
            chain([&] { return file.WriteLong(m_values[i]); });
        chain([&] { return writer.EndTag(); });
    }
    chain([&] { return writer.EndObject(); });
    if (standalone && file.EndWriteArchive() != 0)
        return 1;
    return chain.status;
}

GSStatus GSFont::FeatureArray::ReadValues(GSFile& file)
{
    Clear();
    std::int64_t count = 0;
    if (file.ReadBoundedCount(count, 4) != 0)
        return 1;
    for (std::int64_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        if (file.ReadLong(value) != 0 || Append(value) != 0)
            return 1;
    }
    return 0;
}

GSStatus GSFont::FeatureArray::ReadRaw(GSFile& file)
{
    return ReadValues(file);
}

GSStatus GSFont::FeatureArray::Read(GSFile& file, bool clear)
{
    if (clear)
        Clear();
    GSTagReader reader(&file);
    std::uint16_t version = 0;
    if (reader.BeginObject(kFeaturesOwnArchiveVersion, &version) != 0)
        return 1;
    bool ownArchive = version >= kFeaturesOwnArchiveVersion;
    if (ownArchive) {
        if (file.GetObjectTable() != nullptr || file.BeginReadArchive() != 0)
            return 1;
    }
    GSStatus status = reader.ReadFields(
        [&](std::int32_t tag) -> GSStatus { return tag == 1 ? ReadValues(file) : reader.SkipTag(); });
    if (ownArchive)
        file.EndReadArchive();
    return status;
}

// ---- the archived font object -----------------------------------------------------------------------

GSStatus GSFont::Write(GSFile* file)
{
    if (!file)
        return 1;
    GetMetrics();
    GSFontInfo* face = GetFace();
    GSTagWriter writer(file);
    WriteChain chain;
    auto stringField = [&](std::int32_t tag, const GSString& text) {
        chain([&] { return writer.BeginTag(tag); })([&] { return text.Write(*file); })(
            [&] { return writer.EndTag(); });
    };
    chain([&] { return writer.BeginObject(kFontVersion); });
    if (m_installed && face) {
        stringField(5, face->GetPostScriptName());
        stringField(0, face->GetFamilyName());
    } else {
        if (m_name.HasText())
            stringField(0, m_name);
        if (m_nameKind != kFamilyOrPostScriptName) {
            GSString postScriptName = GetPostScriptName();
            if (postScriptName.HasText())
                stringField(5, postScriptName);
        }
        // The kind travels with a name that may be a PostScript name, so that the font is
        // looked up that way again once it is installed.
        if (m_nameKind == kFromFace || (m_nameKind == kFamilyOrPostScriptName && m_name.HasText()))
            chain([&] { return writer.BeginTag(6); })([&] { return file->WriteSignedByte(m_nameKind); })(
                [&] { return writer.EndTag(); });
    }
    chain([&] { return writer.BeginTag(1); })([&] { return file->WriteFloat(m_metrics.size); })([&] {
        return file->WriteFloat(m_metrics.horizontalScale);
    })([&] { return file->WriteLong(m_metrics.weight); })([&] { return writer.EndTag(); });
    if (m_metrics.stretch > 0)
        chain([&] { return writer.BeginTag(8); })([&] { return file->WriteVarInt32(m_metrics.stretch); })(
            [&] { return writer.EndTag(); });
    chain([&] { return writer.BeginTag(2); })([&] {
        return file->WriteShort(static_cast<std::int16_t>(GetStyleFlags()));
    })([&] { return file->WriteChar(m_logFont.lfPitchAndFamily); })([&] { return writer.EndTag(); });
    if (IsReferenceMeasuring())
        chain([&] { return writer.BeginTag(4); })([&] { return writer.EndTag(); });
    if (m_features.Count() > 0)
        chain([&] { return writer.BeginTag(7); })([&] { return m_features.Write(*file, false); })(
            [&] { return writer.EndTag(); });
    chain([&] { return writer.BeginTag(3); })([&] { return file->WriteUShort(m_logFont.lfCharSet); })(
        [&] { return writer.EndTag(); });
    chain([&] { return writer.EndObject(); });
    return chain.status;
}

GSStatus GSFont::Read(GSFile* file)
{
    Reset();
    if (!file)
        return 1;
    FontDescription d;
    d.referenceMeasuring = 1;
    GSTagReader reader(file);
    std::uint16_t version = 0;
    if (reader.BeginObject(kFontVersion, &version) != 0)
        return 1;
    if (version < 0x102) {
        std::int32_t height = 0;
        std::int32_t weight = 0;
        std::int16_t style = 0;
        std::uint8_t pitchAndFamily = 0;
        float scale = 1.0f;
        if (d.familyName.Read(*file) != 0 || file->ReadLong(height) != 0)
            return 1;
        if (version == 0x100) {
            std::int32_t unused = 0;
            if (file->ReadLong(unused) != 0)
                return 1;
        } else if (file->ReadFloat(scale) != 0) {
            return 1;
        }
        if (file->ReadLong(weight) != 0 || file->ReadShort(style) != 0 || file->ReadChar(pitchAndFamily) != 0)
            return 1;
        d.size = static_cast<float>(-static_cast<std::int64_t>(height));
        d.horizontalScale = scale;
        d.weight = weight;
        d.styleFlags = style;
        d.pitchAndFamily = pitchAndFamily;
        return SetFromDescription(d);
    }
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0:
            return d.familyName.Read(*file);
        case 1:
            return (file->ReadFloat(d.size) != 0 || file->ReadFloat(d.horizontalScale) != 0 ||
                    file->ReadLong(d.weight) != 0)
                       ? 1
                       : 0;
        case 2: {
            std::int16_t style = 0;
            if (file->ReadShort(style) != 0 || file->ReadChar(d.pitchAndFamily) != 0)
                return 1;
            d.styleFlags = style;
            return 0;
        }
        case 3: {
            std::uint16_t charSet = 0;
            if (file->ReadUShort(charSet) != 0)
                return 1;
            d.charSet = static_cast<std::int16_t>(charSet);
            return 0;
        }
        case 4:
            d.referenceMeasuring = 1;
            return reader.SkipTag();
        case 5:
            return d.postScriptName.Read(*file);
        case 6:
            return file->ReadSignedByte(d.lookUpByPostScriptName);
        case 7: {
            GSStatus read = m_features.Read(*file, true);
            // Features come in pairs: an odd count is not kept.
            if (m_features.Count() % 2 != 0)
                m_features.Clear();
            return read;
        }
        case 8:
            return file->ReadVarInt32(d.stretch);
        default:
            return reader.SkipTag();
        }
    });
    if (status != 0)
        return 1;
    return SetFromDescription(d);
}

// ---- the dictionary form ------------------------------------------------------------------------------

GSStatus GSFont::WriteDictionary(GSObjectDictionary& dictionary)
{
    GetMetrics();
    GSFontInfo* face = GetFace();
    bool resolved = m_installed && face;
    if (resolved)
        dictionary.SetString("FamilyName", face->GetFamilyName());
    else if (m_name.HasText())
        dictionary.SetString("FamilyName", m_name);
    if (resolved) {
        dictionary.SetString("PostScriptName", face->GetPostScriptName());
    } else if (m_nameKind == kFamilyOrPostScriptName) {
        // A missing font asked for by a name that may be a PostScript name keeps that name as
        // one, so that it is looked up that way again once it is installed.
        if (m_name.HasText())
            dictionary.SetString("PostScriptName", m_name);
    } else {
        GSString postScriptName = GetPostScriptName();
        if (postScriptName.HasText())
            dictionary.SetString("PostScriptName", postScriptName);
    }
    dictionary.SetFloat("Size", m_metrics.size);
    dictionary.SetLong("Weight", m_metrics.weight);
    dictionary.SetFloat("Scale", m_metrics.horizontalScale);
    if (m_metrics.stretch > 0)
        dictionary.SetLong("Width", m_metrics.stretch);
    dictionary.SetLong("Style", GetStyleFlags());
    return 0;
}

GSStatus GSFont::ReadDictionary(const GSObjectDictionary& dictionary)
{
    FontDescription d;
    d.familyName = dictionary.GetString("FamilyName");
    d.postScriptName = dictionary.GetString("PostScriptName");
    if (d.postScriptName.HasText())
        d.lookUpByPostScriptName = 1;
    d.size = dictionary.GetFloat("Size", FontDescription::kUnsetSize);
    d.weight = dictionary.GetLong("Weight", -1);
    d.stretch = dictionary.GetLong("Width", -1);
    d.styleFlags = dictionary.GetLong("Style", -1);
    d.horizontalScale = dictionary.GetFloat("Scale", -1.0f);
    InvalidateMetrics();
    return SetFromDescription(d);
}

// ---- applying a description -----------------------------------------------------------------------------

GSStatus GSFont::SetFromDescription(FontDescription& d)
{
    if (d.referenceMeasuring != 2)
        SetReferenceMeasuring(d.referenceMeasuring != 0);
    LoadCatalogue();
    GSFontInfo* found = nullptr;
    {
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        m_noCatalogueLoad = 1;
        if (d.pitchAndFamily != 255)
            m_logFont.lfPitchAndFamily = d.pitchAndFamily;
        if (d.lookUpByPostScriptName != 0 && d.postScriptName.HasText()) {
            const GSFontFamilyArray& catalogue = GetCatalogue();
            if (GSFontFamily* family = d.familyName.HasText() ? catalogue.FindFamily(d.familyName) : nullptr)
                found = family->FindFaceByPostScriptName(d.postScriptName);
            if (!found)
                found = catalogue.FindFaceByPostScriptName(d.postScriptName);
            if (found) {
                std::int32_t italic = 0;
                found->GetStyleValues(&d.weight, &d.stretch, &italic);
                // The face's slant replaces the stored one; underline and strikeout stay.
                d.styleFlags = (d.styleFlags > 0 ? (d.styleFlags & ~kItalic) : 0) | (italic & kItalic);
                d.familyName = found->GetFamilyName();
                d.postScriptName = found->GetPostScriptName();
            }
        }
        if (d.familyName.HasText() || d.postScriptName.HasText()) {
            std::int16_t kind = kFamilyName;
            if (d.postScriptName.HasText())
                kind = kFromFace;
            else if (d.lookUpByPostScriptName == kFamilyOrPostScriptName)
                kind = kFamilyOrPostScriptName;
            SetNames(d.familyName, d.postScriptName, kind, found);
        }
        if (d.styleFlags >= 0)
            SetStyleFlags(d.styleFlags);
        if (d.weight > 0)
            SetWeight(d.weight);
        if (d.stretch > 0)
            SetStretch(d.stretch);
        if (d.horizontalScale > 0.0f)
            SetHorizontalScale(d.horizontalScale);
        if (found) {
            AssignRetained(m_face, found);
            m_installed = 1;
        }
    }
    if (d.size > 0.0f) {
        SetSize(d.size);
    } else if (d.size < 0.0f && d.size != FontDescription::kUnsetSize) {
        // A cell height: the em size whose font is that high.
        SetSize(EmSizeForCellHeightUnmeasured(-d.size));
    }
    if (d.charSet >= 0)
        SetCharSet(d.charSet);
    m_noCatalogueLoad = 0;
    return 0;
}
