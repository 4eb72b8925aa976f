// Font resolution: a requested font becomes one installed face of the catalogue, and a font
// without a name gets the desktop's interface face.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/system/GSSystemFonts.h"
#include "fonts/value/GSFont.h"
#include "foundation/services/GSSystemHelpers.h"
#include "foundation/settings/GSDeclaredSettings.h"

#include <cmath>
#include <cstdlib>

namespace {

// The width class (times 100) of a face of normal width.
constexpr std::int32_t kNormalStretch = 500;

// The search of a face by PostScript name over the whole catalogue; the lock is held.
GSFontInfo* FindByPostScriptName(const GSString& name, std::int32_t* weight, std::int32_t* stretch,
                                 std::int32_t* italic)
{
    return GetCatalogue().FindFaceByPostScriptName(name, weight, stretch, italic);
}

// The spelling of a PostScript name with its first inner underscore as a hyphen, or else its
// first inner hyphen as an underscore; empty when it has neither.
GSString PostScriptNameVariant(const GSString& name)
{
    GSString variant = name;
    std::int64_t at = name.FindChar('_', 1);
    char replacement = '-';
    if (at < 1) {
        at = name.FindChar('-', 1);
        replacement = '_';
    }
    if (at < 1)
        return GSString();
    (void)variant.Delete(at, 1);
    (void)variant.InsertChar(at, replacement);
    return variant;
}

} // namespace

std::int32_t GetFontSmallSetting()
{
    std::int32_t value = gsFontSmall.Get();
    return (IsRunningOnWine() && value > 0) ? 0 : value;
}

GSFontInfo* GSFont::GetFace()
{
    if (m_face)
        return m_face;
    if (!m_noCatalogueLoad)
        LoadCatalogue();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    if (!m_face)
        Resolve();
    return m_face;
}

GSFontInfo* GSFont::GetFaceUnlocked(bool loadCatalogue)
{
    if (m_face)
        return m_face;
    if (loadCatalogue && !m_noCatalogueLoad)
        LoadCatalogue();
    Resolve();
    return m_face;
}

void GSFont::Resolve()
{
    std::int32_t style = GetStyleFlags();
    std::int32_t weight = m_metrics.weight;
    std::int32_t stretch = m_metrics.stretch;
    if (PrepareDefaultFace(false) != 0 && m_face)
        return; // resolved by the default face's own resolution
    std::int32_t italic = GetStyleFlags() & kItalic;
    m_installed = 0;
    GSFontFamilyArray& catalogue = GetCatalogue();
    GSFontInfo* face = nullptr;

    // The face's style replaces the requested one; underline and strikeout stay.
    auto takeFaceStyle = [&](std::int32_t faceItalic) {
        style = (style & ~kItalic) | (faceItalic & kItalic);
        italic = faceItalic & kItalic;
    };

    // A request that names no width asks for the normal one, as fontconfig reads it: a family
    // whose condensed faces share its name (DejaVu Sans) then gives its regular face, not the
    // narrowest one that sorts first.
    const std::int32_t familyStretch = stretch > 0 ? stretch : kNormalStretch;

    if (m_nameKind == kFamilyName || m_nameKind == kFamilyOrPostScriptName) {
        if (GSFontFamily* family = catalogue.FindFamily(m_name)) {
            face = family->FindFace(GSString(), weight, familyStretch, italic, true);
            if (face) {
                AssignRetained(m_face, face);
                m_postScriptName = face->GetPostScriptName();
            }
        } else if (m_nameKind == kFamilyOrPostScriptName) {
            std::int32_t faceItalic = 0;
            face = FindByPostScriptName(m_name, &weight, &stretch, &faceItalic);
            if (face) {
                takeFaceStyle(faceItalic);
                SetFace(face);
                AssignRetained(m_face, face);
            }
        }
    }

    if (!face && m_postScriptName.HasText()) {
        std::int32_t faceItalic = 0;
        face = FindByPostScriptName(m_postScriptName, &weight, &stretch, &faceItalic);
        if (face) {
            takeFaceStyle(faceItalic);
            if (face->IsVariable() && face->GetFamily()) {
                GSFontInfoArray named;
                face->GetFamily()->CollectFacesByGDIName(m_name, named);
                GSFontInfo* best = named.BestMatch(GSString(), weight, stretch, italic);
                if (best && best != face &&
                    best->GetGDIFaceName().Length() >= face->GetGDIFaceName().Length()) {
                    face = best;
                    best->GetStyleValues(&weight, &stretch, &faceItalic);
                    takeFaceStyle(faceItalic);
                }
            }
        } else {
            GSString variant = PostScriptNameVariant(m_postScriptName);
            if (variant.HasText()) {
                face = FindByPostScriptName(variant, &weight, &stretch, &faceItalic);
                if (face) {
                    takeFaceStyle(faceItalic);
                    m_postScriptName = variant;
                }
            }
        }
        if (face) {
            SetFace(face);
            AssignRetained(m_face, face);
        }
    }

    if (!face) {
        if (GSFontFamily* family = catalogue.FindFamily(m_name)) {
            face = family->FindFace(GSString(), weight, familyStretch, italic, true);
            if (face) {
                AssignRetained(m_face, face);
                m_postScriptName = face->GetPostScriptName();
            }
        }
    }

    if (face) {
        m_metrics.flags = (m_metrics.flags & ~kStyleMask) | (style & kStyleMask);
        m_metrics.weight = face->GetWeight();
        m_metrics.stretch = face->GetStretch();
        m_logFont.lfCharSet = face->IsSymbol() ? GSLogFont::kSymbolCharSet : GSLogFont::kDefaultCharSet;
        m_installed = 1;
    } else {
        // Nothing of that name: the face of the interface family nearest the request. The
        // request itself (weight, stretch, style) stays as asked for.
        AssignRetained(m_face, FindDefaultFaceUnlocked(weight, familyStretch, italic));
    }
    if (m_face)
        ApplyFaceToLogFont();
}

void GSFont::ApplyFaceToLogFont()
{
    if (!m_face)
        return;
    m_logFont.SetFaceName(m_face->GetGDIFaceName());
    m_logFont.lfUnderline = 0;
    m_logFont.lfStrikeOut = 0;
    if (m_installed) {
        m_logFont.lfItalic = m_face->IsItalic() ? 1 : 0;
        m_logFont.lfWeight = m_face->GetGDIWeight() > 0 ? m_face->GetGDIWeight() : m_face->GetWeight();
    } else {
        // A stand-in face: the description keeps the requested weight and slant.
        m_logFont.lfItalic = IsItalic() ? 1 : 0;
        m_logFont.lfWeight = m_metrics.weight > 0 ? m_metrics.weight : m_face->GetWeight();
    }
}

std::int32_t GSFont::PrepareDefaultFace(bool resolve)
{
    if (m_logFont.HasFaceName())
        return 0;
    GSLogFont chosen = GetStockInterfaceFont();
    bool small = m_metrics.size == 0.1f;
    if (small) {
        GSLogFont smallCaption;
        std::int32_t setting = GetFontSmallSetting();
        if (setting > 0 && GetNonClientFonts({nullptr, &smallCaption, nullptr, nullptr})) {
            // Never larger than the standard interface font, whose size is the stock font's height
            // at the interface scaling (computed here rather than taken from the standard font,
            // which may not be complete yet while the catalogue's lock is held).
            float standardSize =
                std::floor(static_cast<float>(std::abs(chosen.lfHeight)) * GetUIScalingSetting() + 0.49f);
            chosen = smallCaption;
            if (standardSize <= std::abs(static_cast<float>(chosen.lfHeight)))
                chosen.lfHeight = -static_cast<std::int32_t>(std::floor(standardSize + 0.49f));
        } else {
            std::int32_t height = std::abs(chosen.lfHeight) + ScaleForUI(setting);
            chosen.lfHeight = chosen.lfHeight > 0 ? height : -height;
        }
    }
    if (resolve && !m_noCatalogueLoad)
        LoadCatalogue();
    GSString name = chosen.GetFaceName();
    {
        // Under the lock unless the caller (resolution) holds it already.
        std::unique_lock<std::mutex> guard(GetCatalogueLock(), std::defer_lock);
        if (resolve && !m_noCatalogueLoad)
            guard.lock();
        const GSFontFamilyArray& catalogue = GetCatalogue();
        if (!catalogue.FindFamily(name)) {
            name = "Arial";
            if (!catalogue.FindFamily(name)) {
                // No Arial either (the usual case on Linux): the family that stands in for it.
                if (GSFontFamily* family = FindSubstituteFamilyUnlocked(name))
                    name = family->GetFamilyName();
            }
        }
    }
    m_logFont.SetFaceName(name);
    if (m_metrics.size <= 0.1f) {
        float height =
            std::floor(static_cast<float>(std::abs(chosen.lfHeight)) * GetUIScalingSetting() + 0.49f);
        if (height < 1.0f)
            height = 1.0f;
        m_metrics.size = height;
        auto lfHeight = static_cast<std::int32_t>(height);
        m_logFont.lfHeight = chosen.lfHeight > 0 ? lfHeight : -lfHeight;
    }
    m_logFont.lfCharSet = chosen.lfCharSet;
    m_name = name;
    m_nameKind = kFamilyName;
    m_metrics.flags &= ~kReferenceMeasuring;
    m_metricsValid = 0;
    if (resolve)
        GetFace();
    else if (!m_face)
        Resolve();
    return 1;
}
