// The installed fonts through fontconfig.

#include "fonts/system/GSSystemFonts.h"

#include "fonts/system/GSLogFont.h"
#include "fonts/system/GSSystemFace.h"
#include "foundation/string/GSLanguage.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The configuration in use and what describes the interface font. fontconfig's own calls are
// serialised by one lock: a configuration is shared by every thread.
struct FontSetup
{
    std::mutex lock;
    FcConfig* config = nullptr; // null: the system configuration, loaded on first use
    bool fixedFiles = false;
    GSString interfaceFamily;
    float interfacePixelSize = 0.0f;

    ~FontSetup()
    {
        if (config)
            FcConfigDestroy(config);
    }
};

FontSetup& Setup()
{
    static FontSetup setup;
    return setup;
}

// The configuration to query; the lock is held.
FcConfig* ConfigLocked(FontSetup& setup)
{
    if (!setup.config) {
        setup.config = FcInitLoadConfigAndFonts();
        setup.fixedFiles = false;
    }
    return setup.config;
}

GSString PatternString(FcPattern* pattern, const char* object, int n)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value)
        return GSString();
    return GSString(reinterpret_cast<const char*>(value));
}

// The language code fontconfig uses for a program language ("en", "de", "zh-tw").
std::string LanguageTag(std::int32_t language)
{
    GSString name = LanguageName(language, false, false);
    std::string tag = name.CString() ? name.CString() : "en";
    for (char& c : tag) {
        if (c == '_')
            c = '-';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tag;
}

// A localized name: the value whose language tag starts with the wanted language, else English,
// else the first value.
GSString LocalizedValue(FcPattern* pattern, const char* object, const char* langObject,
                        const std::string& wanted)
{
    int english = -1;
    for (int n = 0;; ++n) {
        FcChar8* lang = nullptr;
        FcChar8* value = nullptr;
        if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch)
            break;
        std::string tag;
        if (FcPatternGetString(pattern, langObject, n, &lang) == FcResultMatch && lang)
            tag = reinterpret_cast<const char*>(lang);
        std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!wanted.empty() && tag.compare(0, wanted.size(), wanted) == 0)
            return PatternString(pattern, object, n);
        if (english < 0 && tag.compare(0, 2, "en") == 0)
            english = n;
    }
    return PatternString(pattern, object, english >= 0 ? english : 0);
}

// fontconfig's width (percent of normal) as width class times 100.
std::int32_t StretchFromWidth(int width)
{
    static const int kWidths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
    int best = 0;
    for (int i = 1; i < 9; ++i)
        if (std::abs(kWidths[i] - width) < std::abs(kWidths[best] - width))
            best = i;
    return (best + 1) * 100;
}

bool IsOpenTypeFormat(FcPattern* pattern)
{
    FcChar8* format = nullptr;
    if (FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format)
        return false;
    std::string text = reinterpret_cast<const char*>(format);
    return text == "TrueType" || text == "CFF";
}

bool RecordFromPattern(FcPattern* pattern, const std::string& language, GSSystemFaceRecord& record)
{
    FcBool outline = FcFalse;
    if (FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
        return false;
    if (!IsOpenTypeFormat(pattern))
        return false;
    // A variable font is listed by its named instances; the pattern of the font itself is not.
    FcBool variable = FcFalse;
    if (FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch && variable)
        return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    record.file = reinterpret_cast<const char*>(file);
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    record.index = index;
    record.familyName = LocalizedValue(pattern, FC_FAMILY, FC_FAMILYLANG, language);
    record.styleName = LocalizedValue(pattern, FC_STYLE, FC_STYLELANG, language);
    record.postScriptName = PatternString(pattern, FC_POSTSCRIPT_NAME, 0);
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        int w = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &w) == FcResultMatch)
            weight = w;
    }
    record.weight = static_cast<std::int32_t>(std::lround(FcWeightToOpenTypeDouble(weight)));
    record.weight = std::clamp(record.weight, 1, 1000);
    int width = FC_WIDTH_NORMAL;
    double widthValue = 0;
    if (FcPatternGetDouble(pattern, FC_WIDTH, 0, &widthValue) == FcResultMatch)
        width = static_cast<int>(std::lround(widthValue));
    else
        FcPatternGetInteger(pattern, FC_WIDTH, 0, &width);
    record.stretch = StretchFromWidth(width);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    record.styleFlags = slant != FC_SLANT_ROMAN ? 1 : 0;
    return record.familyName.HasText();
}

// The pattern fontconfig matches for a family name, weight and slant; the lock is held.
FcPattern* MatchLocked(FcConfig* config, const GSString& family, std::int32_t weight, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    if (family.HasText())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.CString()));
    if (weight > 0)
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

} // namespace

void UseFontFiles(const std::vector<std::string>& files, const GSString& interfaceFamily,
                  float interfacePixelSize)
{
    FontSetup& setup = Setup();
    {
        std::lock_guard<std::mutex> guard(setup.lock);
        FcConfig* config = FcConfigCreate();
        for (const std::string& file : files)
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
        if (setup.config)
            FcConfigDestroy(setup.config);
        setup.config = config;
        setup.fixedFiles = true;
        setup.interfaceFamily = interfaceFamily;
        setup.interfacePixelSize = interfacePixelSize;
    }
    GSSystemFace::ClearCache();
}

void UseSystemFontConfiguration()
{
    FontSetup& setup = Setup();
    {
        std::lock_guard<std::mutex> guard(setup.lock);
        if (setup.config)
            FcConfigDestroy(setup.config);
        setup.config = nullptr;
        setup.fixedFiles = false;
        setup.interfaceFamily = GSString();
        setup.interfacePixelSize = 0.0f;
    }
    GSSystemFace::ClearCache();
}

std::vector<GSSystemFaceRecord> EnumerateSystemFaces(std::int32_t language)
{
    std::vector<GSSystemFaceRecord> records;
    std::string tag = LanguageTag(language > 0 ? language : 1);
    FontSetup& setup = Setup();
    std::lock_guard<std::mutex> guard(setup.lock);
    FcConfig* config = ConfigLocked(setup);
    if (!config)
        return records;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG,
                                            FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FILE,
                                            FC_INDEX, FC_FONTFORMAT, FC_OUTLINE, FC_VARIABLE, nullptr);
    FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
    if (set) {
        records.reserve(static_cast<std::size_t>(set->nfont));
        for (int i = 0; i < set->nfont; ++i) {
            GSSystemFaceRecord record;
            if (RecordFromPattern(set->fonts[i], tag, record))
                records.push_back(std::move(record));
        }
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    // The order fontconfig lists in depends on its caches: the faces are ordered by file and
    // index so that every run sees the same collection order.
    std::stable_sort(records.begin(), records.end(),
                     [](const GSSystemFaceRecord& a, const GSSystemFaceRecord& b) {
                         return a.file != b.file ? a.file < b.file : a.index < b.index;
                     });
    return records;
}

bool MatchSystemFace(const GSString& family, std::int32_t weight, bool italic, std::string& file,
                     std::int32_t& index)
{
    FontSetup& setup = Setup();
    std::lock_guard<std::mutex> guard(setup.lock);
    FcConfig* config = ConfigLocked(setup);
    if (!config)
        return false;
    FcPattern* match = MatchLocked(config, family, weight, italic);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        int i = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &i);
        index = i;
    }
    FcPatternDestroy(match);
    return found;
}

GSString MatchSystemFamilyName(const GSString& family)
{
    FontSetup& setup = Setup();
    std::lock_guard<std::mutex> guard(setup.lock);
    FcConfig* config = ConfigLocked(setup);
    if (!config)
        return GSString();
    FcPattern* match = MatchLocked(config, family, 400, false);
    if (!match)
        return GSString();
    GSString name;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        name = PatternString(match, FC_FAMILY, 0);
    FcPatternDestroy(match);
    return name;
}

GSString GetInterfaceFamilyName()
{
    FontSetup& setup = Setup();
    {
        std::lock_guard<std::mutex> guard(setup.lock);
        if (setup.fixedFiles && setup.interfaceFamily.HasText())
            return setup.interfaceFamily;
    }
    return MatchSystemFamilyName("sans-serif");
}

float GetInterfacePixelSize()
{
    FontSetup& setup = Setup();
    std::lock_guard<std::mutex> guard(setup.lock);
    if (setup.fixedFiles && setup.interfacePixelSize > 0.0f)
        return setup.interfacePixelSize;
    FcConfig* config = ConfigLocked(setup);
    double pixelSize = 0.0;
    if (FcPattern* pattern = FcPatternCreate()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        if (config)
            FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixelSize);
        FcPatternDestroy(pattern);
    }
    // Without any size from fontconfig: 8 points at 96 dots per inch.
    return pixelSize > 0.0 ? static_cast<float>(pixelSize) : 11.0f;
}

bool BringSystemFontsUpToDate()
{
    FontSetup& setup = Setup();
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(setup.lock);
        if (!setup.config || setup.fixedFiles)
            return false;
        if (!FcConfigUptoDate(setup.config)) {
            FcConfig* fresh = FcInitLoadConfigAndFonts();
            if (fresh) {
                FcConfigDestroy(setup.config);
                setup.config = fresh;
                changed = true;
            }
        }
    }
    if (changed)
        GSSystemFace::ClearCache();
    return changed;
}

GSLogFont GetStockInterfaceFont()
{
    GSLogFont logFont;
    logFont.Clear();
    logFont.SetFaceName(GetInterfaceFamilyName());
    logFont.lfHeight = -std::max(1, static_cast<int>(std::floor(GetInterfacePixelSize() + 0.5f)));
    logFont.lfWeight = 400;
    logFont.lfCharSet = GSLogFont::kDefaultCharSet;
    return logFont;
}

bool GetNonClientFonts(const GSNonClientFonts& fonts)
{
    GSLogFont stock = GetStockInterfaceFont();
    if (!stock.HasFaceName())
        return false;
    for (GSLogFont* font : {fonts.caption, fonts.smallCaption, fonts.menu, fonts.message})
        if (font)
            *font = stock;
    return true;
}
