// The archive form of GSICCProfile and its dictionary value kind.
//
// Archive (object version 0x100): tag 1 the name, tag 2 the bytes (a byte-array record), tag 3 the
// intent (big-endian 32-bit). A profile with bytes is written with its bytes, one known only by a
// name with its name. After reading, the shared profile of the bytes or name takes the read
// object's place.

#include "colour/icc/GSICCProfile.h"

#include "colour/icc/GSICCProfileFiles.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSDynaArrayArchive.h"
#include "foundation/file/GSFile.h"

#include <lcms2.h>

namespace {

constexpr std::uint16_t kProfileVersion = 0x100;

} // namespace

GSStatus GSICCProfile::Read(GSFile* file)
{
    m_intent = 3;
    m_bytesLoaded.store(false, std::memory_order_relaxed);
    if (GSLcmsProfileHandle handle = m_lcmsProfile.exchange(nullptr)) {
        // A profile being read is not shared yet: nobody else uses its handle.
        cmsCloseProfile(handle);
    }
    m_gamma.store(-1.0f, std::memory_order_relaxed);
    if (!file)
        return 1;
    GSTagReader reader(file);
    if (reader.BeginObject(kProfileVersion) != 0)
        return 1;
    GSStatus result = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus status = 0;
        switch (tag) {
        case 1:
            status = m_name.Read(*file);
            break;
        case 2: {
            GSDynaArray<unsigned char> bytes(0, -100);
            status = bytes.Read(*file, true);
            if (status == 0)
                m_bytes = bytes;
            break;
        }
        case 3: {
            std::int32_t intent = 0;
            status = file->ReadLong(intent);
            if (status == 0)
                m_intent = intent;
            break;
        }
        default:
            status = reader.SkipTag();
            break;
        }
        return status;
    });
    // A field that cannot be read answers 1, whatever status its reader gave.
    return result != 0 ? 1 : 0;
}

GSStatus GSICCProfile::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(kProfileVersion) != 0)
        return 1;
    GSDynaArray<unsigned char> bytes = GetBytes();
    GSStatus status;
    if (bytes.Count() > 0)
        status = writer.BeginTag(2) || bytes.Write(*file, false) || writer.EndTag();
    else
        status = writer.BeginTag(1) || m_name.Write(*file) || writer.EndTag();
    status = status || writer.BeginTag(3) || file->WriteULong(static_cast<std::uint32_t>(m_intent)) ||
             writer.EndTag() || writer.EndObject();
    return status ? 1 : 0;
}

GSObject* GSICCProfile::ReplacementAfterRead()
{
    GSDynaArray<unsigned char> bytes = BytesField();
    GSICCProfile* shared = bytes.Count() > 0 ? GetShared(bytes, m_intent) : GetNamed(m_name, m_intent);
    if (!shared || shared == this)
        return this;
    // The read object is replaced; the caller holds no reference to it yet.
    delete this;
    return shared;
}

// ---- dictionary values --------------------------------------------------------------------------------

GSObject* GetICCProfileExact(const GSObjectDictionary& dictionary, const GSString& key,
                             GSObject* defaultValue)
{
    GSObject* value = dictionary.FindValue(key, &GSICCProfile::s_runtimeClass);
    return value ? value : defaultValue;
}

GSObject* GetICCProfile(const GSObjectDictionary& dictionary, const GSString& key, GSObject* defaultValue)
{
    if (GSObject* value = dictionary.FindValue(key, &GSICCProfile::s_runtimeClass))
        return value;
    GSICCProfile* profile = nullptr;
    if (const GSObjectDictionary* nested = dictionary.FindNonEmptyDictionary(key)) {
        profile = GSICCProfile::FromDictionary(*nested);
    } else {
        GSObjectDictionary description;
        if (const GSString* text = dictionary.FindText(key))
            description.SetString(GSString("Name"), *text);
        GSFileSpec spec = dictionary.GetFileSpec(key);
        if (spec.IsSet() && FindWithICCExtension(spec))
            description.SetFileSpec(GSString("Path"), spec);
        if (description.Count() > 0)
            profile = GSICCProfile::FromDictionary(description);
    }
    return profile ? profile : defaultValue;
}
