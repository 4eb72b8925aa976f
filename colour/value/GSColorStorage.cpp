// Stored forms of a colour: the archive object, the one-line text, hexadecimal text, the
// dictionary form and string table entries.

#include "colour/icc/GSICCProfile.h"
#include "colour/reduction/GSTintColorData.h"
#include "colour/value/GSColor.h"
#include "colour/value/GSColorComponents_p.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSStringTable.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <cmath>
#include <new>

namespace {

constexpr std::uint16_t kColorVersion = 0x105;
// Archive versions up to this one store the components as bytes.
constexpr std::uint32_t kLastByteArchiveVersion = 14;

// Disposes of an object read from an archive that the reader does not keep (a session still
// holds its own reference).
void DiscardReadObject(GSObject* object)
{
    object->Retain();
    object->Release();
}

// The colour picture and the mask picture of an old pattern colour, stored as picture objects.
// Pattern colour data (a fill kind of its own) keeps pattern pictures; until it exists, the colour
// keeps its plain components and the stored pictures are passed over: a picture that held pixels
// makes the pattern "not read" (1), empty pictures (a plain colour) give 0. A store object inside
// the picture is read through the archive (so that later references to it in the same session
// still resolve) and released.
GSStatus SkipStoredPicture(GSFile* file, bool& hadPixels)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        if (tag != 4) {
            if (tag >= 1 && tag <= 3)
                hadPixels = true;
            return reader.SkipTag();
        }
        GSObject* object = nullptr;
        if (file->ReadObject(object) != 0)
            return 1;
        if (object) {
            hadPixels = true;
            DiscardReadObject(object);
        }
        return 0;
    });
}

// Passes over both pictures of an old pattern colour.
GSStatus SkipOldPattern(GSFile* file, bool& hadPixels)
{
    GSStatus result = SkipStoredPicture(file, hadPixels);
    return result != 0 ? result : SkipStoredPicture(file, hadPixels);
}

} // namespace

// ---- archive object ---------------------------------------------------------------------------------

GSStatus GSColor::Write(GSFile* file) const
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(kColorVersion) != 0)
        return 1;
    if (file->GetErrorOr(15) > kLastByteArchiveVersion) {
        if (writer.BeginTag(6) != 0 || file->WriteChar(m_mode) != 0)
            return 1;
        int n = AlphaIndex() + 1;
        for (int i = 0; i < n; ++i)
            if (file->WriteFloat(m_components[i]) != 0)
                return 1;
        if (writer.EndTag() != 0)
            return 1;
    } else {
        std::uint8_t bytes[6];
        bytes[0] = static_cast<std::uint8_t>(m_mode);
        for (int i = 0; i < 5; ++i)
            bytes[i + 1] = gs::colour::ComponentByte(m_components[i]);
        if (writer.BeginTag(0) != 0 || file->WriteBytes(bytes, 6) != 0 || writer.EndTag() != 0)
            return 1;
    }
    if (m_flags != 0 &&
        (writer.BeginTag(7) != 0 || file->WriteVarInt32(static_cast<std::int32_t>(m_flags)) != 0 ||
         writer.EndTag() != 0))
        return 1;
    if (m_extendedData &&
        (writer.BeginTag(4) != 0 || file->WriteObject(m_extendedData) != 0 || writer.EndTag() != 0))
        return 1;
    if (m_name.HasText() && (writer.BeginTag(3) != 0 || m_name.Write(*file) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject();
}

GSStatus GSColor::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    std::uint16_t version = 0;
    if (reader.BeginObject(kColorVersion, &version) != 0)
        return 1;
    ReleaseExtendedData();
    m_flags = 0;

    if (version < 0x102) {
        std::uint8_t bytes[6];
        char name[16];
        if (file->ReadBytes(bytes, 6) != 0 || file->ReadBytes(name, 16) != 0)
            return 1;
        if (ValidMode(bytes[0]) != bytes[0])
            return 1;
        // The first layout kept the alpha in the fifth byte for every mode.
        if (version == 0x100)
            bytes[1 + ChannelCountOfMode(bytes[0])] = bytes[5];
        SetMode(bytes[0]);
        for (int i = 0; i < 5; ++i)
            m_components[i] = bytes[i + 1] / 255.0f;
        std::int64_t length = 0;
        while (length < 16 && name[length] != 0)
            ++length;
        SetName(GSString(name, length, -2));
        return 0;
    }

    if (version == 0x102) {
        std::uint8_t bytes[6];
        if (file->ReadBytes(bytes, 6) != 0 || ValidMode(bytes[0]) != bytes[0])
            return 1;
        SetMode(bytes[0]);
        for (int i = 0; i < 5; ++i)
            m_components[i] = bytes[i + 1] / 255.0f;
        // The colour picture and mask picture of an old pattern colour, then the name.
        bool hadPixels = false;
        GSStatus result = SkipOldPattern(file, hadPixels);
        GSString name;
        if (result == 0)
            result = name.Read(*file);
        if (result == 0)
            SetName(name);
        return hadPixels ? 1 : result;
    }

    // The reading default: grey 0, opaque, without name, extended data or profile.
    SetValues(kGrey, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    ReleaseObjectField(m_profile);
    std::int32_t patternWidth = 0, patternHeight = 0;
    bool patternPixels = false;
    GSStatus result = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus status = 0;
        switch (tag) {
        case 0: {
            std::uint8_t bytes[6];
            status = file->ReadBytes(bytes, 6);
            if (status == 0) {
                SetMode(bytes[0]);
                for (int i = 0; i < 5; ++i)
                    m_components[i] = bytes[i + 1] / 255.0f;
            }
            break;
        }
        case 1:
            status = SkipOldPattern(file, patternPixels);
            break;
        case 2:
            status = file->ReadLong(patternWidth);
            if (status == 0)
                status = file->ReadLong(patternHeight);
            break;
        case 3: {
            GSString name;
            status = name.Read(*file);
            if (status == 0)
                SetName(name);
            break;
        }
        case 4: {
            GSObject* object = file->ReadObject();
            if (!object) {
                status = 1;
            } else if (!object->IsKindOfClass(&GSExtendedColorData::s_runtimeClass)) {
                DiscardReadObject(object);
                status = 1;
            } else {
                AssignRetained(m_extendedData, static_cast<GSExtendedColorData*>(object));
            }
            break;
        }
        case 5: {
            std::uint8_t mode = 0;
            std::uint16_t words[5];
            status = file->ReadChar(mode);
            for (int i = 0; i < 5 && status == 0; ++i)
                status = file->ReadUShort(words[i]);
            if (status == 0) {
                SetMode(mode);
                for (int i = 0; i < 5; ++i)
                    m_components[i] = words[i] / 65535.0f;
            }
            break;
        }
        case 6: {
            std::uint8_t mode = 0;
            status = file->ReadChar(mode);
            if (status == 0) {
                SetMode(mode);
                // Channels and alpha, as many as the field holds (at most five).
                std::int64_t end = reader.GetFieldStart() + reader.GetLength();
                int n = AlphaIndex() + 1;
                for (int i = 0; i < n && i < 5 && status == 0 && file->Tell() < end; ++i)
                    status = file->ReadFloat(m_components[i]);
            }
            break;
        }
        case 7: {
            std::int32_t flags = 0;
            status = file->ReadVarInt32(flags);
            if (status == 0)
                m_flags = static_cast<std::uint32_t>(flags);
            break;
        }
        default:
            status = reader.SkipTag();
            break;
        }
        return status;
    });
    // A field that cannot be read makes the result 1, whatever status its reader gave.
    if (result != 0)
        result = 1;

    if (patternPixels)
        result = 1;
    // An old pattern size scales the pattern to the size it was stored with; a fill without a
    // tile size is never divided by.
    if (m_extendedData && (patternWidth != 0 || patternHeight != 0)) {
        GSTSize<float> tile = m_extendedData->GetTileSize();
        if (tile.width > 0.0f && tile.height > 0.0f && std::isfinite(tile.width) &&
            std::isfinite(tile.height)) {
            double scaleX = static_cast<double>(patternWidth) / tile.width;
            double scaleY = static_cast<double>(patternHeight) / tile.height;
            if (GSExtendedColorData* data = GetUniqueExtendedData())
                data->ApplyMatrix(GSDrawingMatrix::MakeScale(scaleX, scaleY));
        }
    }
    return result;
}

// ---- text form --------------------------------------------------------------------------------------

GSStatus GSColor::FormatText(bool withExtendedPart, GSString& out) const
{
    GSStatus status = 0;
    status |= out.AppendCString("v3;");
    status |= out.AppendInteger(m_mode);
    status |= out.AppendChar(';');
    for (int i = 0; i < 5; ++i) {
        status |= out.AppendInteger(gs::colour::ComponentByte(m_components[i]));
        status |= out.AppendChar(',');
        status |= out.AppendFloat(m_components[i], 6);
        status |= out.AppendChar(';');
    }
    status |= out.Append(m_name);
    status |= out.AppendChar(';');
    if (!withExtendedPart)
        return status != 0 ? 1 : 0;
    if (IsTint()) {
        status |= out.AppendCString("0;");
        status |= static_cast<const GSTintColorData*>(m_extendedData)->GetBaseColor().FormatText(true, out);
    } else if (IsSpotColor()) {
        status |= out.AppendCString("1;");
    }
    return status != 0 ? 1 : 0;
}

GSString GSColor::FormatText(bool withExtendedPart) const
{
    GSString text;
    // No text rather than a cut one, which would read back as another colour.
    if (FormatText(withExtendedPart, text) != 0)
        return GSString();
    return text;
}

namespace {

// The position after the next ';' at or after a position, or the length.
std::int64_t AfterSeparator(const GSString& text, std::int64_t position)
{
    std::int64_t length = text.Length();
    if (position >= length)
        return length;
    std::int64_t separator = text.FindChar(';', position);
    return separator < 0 ? length : separator + 1;
}

// Whether a decimal integer starts at a position (blanks and the signs the number reader takes
// skipped).
bool NumberStartsAt(const GSString& text, std::int64_t position)
{
    std::int64_t length = text.Length();
    position = text.SkipWhiteSpace(position);
    if (position < length && text.ByteAt(position) == '-')
        ++position;
    if (position < length && text.ByteAt(position) == '+')
        ++position;
    return position < length && text.ByteAt(position) >= '0' && text.ByteAt(position) <= '9';
}

// Half the last place of the six decimals the text form writes, with room for float rounding.
constexpr float kTextPrecision = 6e-7f;

} // namespace

GSStatus GSColor::ParseTextFields(GSColor& colour, const GSString& text, std::int32_t* version,
                                  GSString* rest)
{
    std::int64_t length = text.Length();
    std::int64_t position = 0;
    std::int32_t textVersion = 0;
    if (length > 0 && text.ByteAt(0) == 'v') {
        if (!NumberStartsAt(text, 1))
            return 1;
        textVersion = text.LongValue(1);
        position = AfterSeparator(text, 0);
    }
    // Every colour text names its mode: a text without one is not a colour. A text that is no
    // colour fails rather than reading as black with alpha 0: the readers of settings, dictionaries
    // and colour lists tell colours from other texts by it (keeping their fallback, trying another
    // form, or ending a list). Every text the program writes has numbers in these fields.
    if (!NumberStartsAt(text, position))
        return 1;
    std::int64_t end = position;
    std::int32_t mode = text.LongValue(position, &end);
    position = AfterSeparator(text, end);

    std::uint8_t bytes[5] = {};
    float floats[5] = {};
    bool hasFloat[5] = {};
    bool anyFloat = false;
    for (int i = 0; i < 5; ++i) {
        if (position >= length)
            continue;
        // An empty field reads as 0, as a missing one does; any other field starts with a number.
        if (text.ByteAt(position) != ';' && !NumberStartsAt(text, position))
            return 1;
        bytes[i] = static_cast<std::uint8_t>(text.LongValue(position, &end) & 0xFF);
        if (end < length && text.ByteAt(end) == ',') {
            floats[i] = text.FloatValue(end + 1, &end);
            hasFloat[i] = true;
            anyFloat = true;
        }
        position = AfterSeparator(text, end);
    }
    colour.SetMode(mode);
    if (anyFloat) {
        for (int i = 0; i < 5; ++i) {
            float level = bytes[i] / 255.0f;
            // Six decimals cannot hold a byte level exactly: a float that agrees with its byte to
            // within the last decimal written is that level, so 8-bit colours come back equal.
            if (!hasFloat[i])
                colour.m_components[i] = level;
            else
                colour.m_components[i] = std::fabs(floats[i] - level) < kTextPrecision ? level : floats[i];
        }
    } else {
        for (int i = 0; i < 5; ++i)
            colour.m_components[i] = bytes[i] / 255.0f;
        if (textVersion <= 0) {
            // Texts without a version kept the alpha in the fifth byte.
            if (colour.m_mode == kSystemColor)
                colour.Convert(kRGB, 0);
            colour.m_components[colour.AlphaIndex()] = bytes[4] / 255.0f;
        }
    }
    if (version)
        *version = textVersion;
    if (rest)
        *rest = position < length ? text.Substring(position) : GSString();
    return 0;
}

GSStatus GSColor::ParseText(GSColor& colour, bool withExtendedPart, const GSString& text, GSString* rest)
{
    return ParseTextAtDepth(colour, withExtendedPart, text, rest, 0);
}

GSStatus GSColor::ParseTextAtDepth(GSColor& colour, bool withExtendedPart, const GSString& text,
                                   GSString* rest, int depth)
{
    if (!text.HasText()) {
        if (rest)
            *rest = GSString();
        return 0;
    }
    // The colour changes only when the whole text was read.
    GSColor parsed(colour);
    std::int32_t version = 0;
    GSString remaining;
    if (ParseTextFields(parsed, text, &version, &remaining) != 0) {
        if (rest)
            *rest = GSString();
        return 1;
    }
    std::int64_t length = remaining.Length();
    std::int64_t separator = remaining.FindChar(';');
    GSString after;
    if (version >= 2) {
        if (separator < 0) {
            if (rest)
                *rest = GSString();
            return 1;
        }
        parsed.SetName(remaining.Substring(0, separator));
        if (withExtendedPart && separator + 1 < length) {
            std::int64_t position = separator + 1;
            if (remaining.LongValue(position) != 0)
                parsed.SetSpotColor(true);
            else
                parsed.m_flags &= ~kSpotColor;
            std::int64_t next = remaining.FindChar(';', position);
            // A tint names its base colour, whose own text may not name a further tint.
            if (next >= 0 && next + 1 < length && remaining.ByteAt(next + 1) == 'v' && depth == 0) {
                GSColor base;
                if (ParseTextAtDepth(base, true, remaining.Substring(next + 1), nullptr, depth + 1) == 0) {
                    auto* data = new (std::nothrow) GSTintColorData(base);
                    if (data)
                        parsed.SetExtendedData(data);
                }
            }
        }
        if (length >= 2 && separator + 1 < length)
            after = remaining.Substring(separator + 1);
    } else {
        if (separator > 0)
            parsed.SetName(remaining.Substring(0, separator));
        else if (separator < 0)
            parsed.SetName(remaining.HasText() ? GSString(remaining.CString(), -1, -2) : GSString());
        if (separator >= 0 && length >= 2)
            after = remaining.Substring(separator);
    }
    if (rest)
        *rest = after;
    colour = std::move(parsed);
    return 0;
}

// ---- hexadecimal text -------------------------------------------------------------------------------

GSString GSColor::HexText() const
{
    GSColor rgb = ConvertedCopy(kRGB, false);
    GSString text("#");
    text.MakeOwned();
    // Seven bytes fit the string's own room: these cannot fail.
    for (int i = 0; i < 3; ++i)
        (void)text.AppendHex(rgb.GetComponentByte(i), 2, false);
    return text;
}

std::int32_t HexTextMode(const GSString& text)
{
    std::int64_t length = text.Length();
    if (length > 0 && text.ByteAt(0) == '#')
        --length;
    switch (length) {
    case 1:
    case 2:
        return GSColor::kGrey;
    case 3:
    case 6:
        return GSColor::kRGB;
    case 4:
    case 5:
    case 8:
    case 10:
        return GSColor::kCMYK;
    default:
        return -1;
    }
}

GSStatus GSColor::ParseHexText(const GSString& text, GSColor& colour, bool* alphaGiven)
{
    if (!text.HasText())
        return 1;
    std::int32_t mode = colour.GetEffectiveMode();
    int n = ChannelCountOfMode(mode);
    std::int64_t start = text.ByteAt(0) == '#' ? 1 : 0;
    std::int64_t length = text.Length() - start;
    int digitsPerValue;
    bool alpha;
    if (length == 2 * n + 2)
        digitsPerValue = 2, alpha = true;
    else if (length == 2 * n)
        digitsPerValue = 2, alpha = false;
    else if (length == n + 1)
        digitsPerValue = 1, alpha = true;
    else if (length == n)
        digitsPerValue = 1, alpha = false;
    else
        return 1;
    std::uint8_t bytes[5] = {0, 0, 0, 0, 0};
    bytes[n] = 255;
    int values = n + (alpha ? 1 : 0);
    bool failed = false;
    std::int64_t position = start;
    for (int i = 0; i < values; ++i) {
        unsigned value = 0;
        for (int d = 0; d < digitsPerValue; ++d) {
            unsigned digit = 0;
            if (!ParseHexDigit(static_cast<int>(text.ByteAt(position++)), &digit))
                failed = true;
            value = value * 16 + digit;
        }
        bytes[i] = static_cast<std::uint8_t>(digitsPerValue == 1 ? value * 17 : value);
    }
    if (failed)
        return 1;
    colour.SetMode(mode);
    for (int i = 0; i < 5; ++i)
        colour.m_components[i] = bytes[i] / 255.0f;
    if (alphaGiven)
        *alphaGiven = alpha;
    return 0;
}

// ---- dictionary form and string tables --------------------------------------------------------------

GSStatus GSColor::ReadFromDictionary(GSColor& colour, const GSObjectDictionary& dictionary,
                                     bool gradientFallback)
{
    GSString name = dictionary.GetString("Name");
    // A gradient under "Gradient" (and, with the fallback, the dictionary itself as a gradient)
    // joins here with the gradient's dictionary form.
    (void)gradientFallback;
    GSStatus result = 1;
    std::int32_t mode = dictionary.GetLong("Model", -1);
    GSDynaArray<float> values = dictionary.GetFloatArray("Values");
    std::int64_t count = values.Count();
    if (mode >= 0 && ValidMode(mode) == mode && count >= 1 && count <= 5 &&
        colour.SetComponentsFromFloats(mode, static_cast<int>(count), values.Elements()) == 0) {
        result = 0;
        if (name.HasText()) {
            colour.SetSpotColor(dictionary.GetBool("SpotColor", 0) != 0);
            colour.SetApplyTransparency(dictionary.GetBool("ApplyTransparency", 0) != 0);
        } else {
            colour.m_flags &= ~(kSpotColor | kApplyTransparency);
        }
    }
    colour.SetName(name);
    return result;
}

GSStatus GSColor::WriteToStringTable(GSStringTable& table, const GSString& key) const
{
    GSString text = FormatText(false);
    if (!text.HasText())
        return 1; // the text form could not be stored
    return table.SetString(key, text) < 0 ? 1 : 0;
}
