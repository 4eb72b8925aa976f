#pragma once
// The text attribute that outlines glyphs: the colour and the line style with which the outline
// of every glyph of its character range is stroked. Text styles compare and combine it through
// GSTextStyleDiffInterface; scaled text scales its line width through GSAttributeScaleInterface.
//
// Archive form: object version 0x100; field 0 empty; field 2 the settings as an object of their
// own (version 0x100, field 0 the colour, field 1 the line style, each in its own archived form).
// An older flat form is read too: field 1 holding the colour followed by the line style.
// Dictionary form: a dictionary under the caller's key holding "Color" and "LineStyle".

#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "foundation/object/GSAttribute.h"

#include <cstdint>

// The values of an outline: the colour and the line style (width -1: no line).
struct GSOutlineSettings
{
    GSColor color;
    GSLineStyle lineStyle;

    // Equal colours (alpha compared) and equal line styles.
    bool IsEqual(const GSOutlineSettings& other) const;
};

class GSOutlineAttribute : public GSAttribute,
                           public GSTextStyleDiffInterface,
                           public GSAttributeScaleInterface
{
    GS_DECLARE_RUNTIME_CLASS(GSOutlineAttribute)

public:
    // The string numbers of Describe: the whole outline, its colour, its line style.
    static constexpr std::int32_t kOutlineText = 56070;
    static constexpr std::int32_t kColorText = 56071;
    static constexpr std::int32_t kLineStyleText = 56072;
    // Compare and Apply masks.
    static constexpr std::int32_t kColorBit = 1;
    static constexpr std::int32_t kLineStyleBit = 2;

    // The default colour and line style.
    GSOutlineAttribute() = default;
    explicit GSOutlineAttribute(const GSOutlineSettings& settings) : m_settings(settings) {}

    const GSOutlineSettings& GetSettings() const { return m_settings; }
    const GSColor& GetColor() const { return m_settings.color; }
    const GSLineStyle& GetLineStyle() const { return m_settings.lineStyle; }

    // ---- GSObject -----------------------------------------------------------------------------

    // Fields read before a failure keep their values; 1 on a read error or a damaged field.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;
    // The diff and scale parts for their names (compared exactly), else null.
    void* GetInterface(const GSString& name) override;

    // ---- GSAttribute --------------------------------------------------------------------------

    GSAttribute* Clone() const override;
    bool IsEqual(const GSAttribute& other) const override;
    // Takes "Color" and "LineStyle" that are present (an absent one leaves its field alone); 0
    // only when both were present.
    [[nodiscard]] GSStatus ReadFromDictionary(const GSString& key,
                                              const GSObjectDictionary& dictionary) override;
    [[nodiscard]] GSStatus WriteToDictionary(const GSString& key,
                                             GSObjectDictionary& dictionary) const override;

    // ---- GSTextStyleDiffInterface -------------------------------------------------------------

    // kColorBit when the colours differ, kLineStyleBit when the line styles differ.
    std::int32_t Compare(const GSAttribute& other) const override;
    // A new outline attribute with the base's values and this one's colour (kColorBit) and line
    // style (kLineStyleBit).
    GSAttribute* Apply(std::int32_t mask, GSAttribute* base) const override;
    GSString Describe(std::int32_t mask) const override;

    // ---- GSAttributeScaleInterface ------------------------------------------------------------

    // Only the vertical factor counts: the line width times it.
    GSAttribute* Scale(float horizontal, float vertical) override;

private:
    [[nodiscard]] GSStatus ReadSettings(GSFile* file);
    [[nodiscard]] GSStatus WriteSettings(GSFile* file) const;

    GSOutlineSettings m_settings;
};
