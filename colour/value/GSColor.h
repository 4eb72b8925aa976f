#pragma once
// The colour value of the whole program: a colour mode, five float components (the mode's
// channels, then the alpha), a name, a flag word (spot colour, apply transparency), optional shared
// extended colour data (gradient, tint, pattern, texture, layer colour) and an optional ICC profile
// whose colour space fits the mode. Colours are passed by value; extended data and profile are
// shared reference-counted objects, copied before they change.
//
// Modes: 0 grey, 1 RGB, 2 CMYK, 3 bitmap, 10 HIS, 11 HSV, 12 Lab, 13 interface level (between
// the theme's background and text colour), 15 Windows system colour (an index held as a
// component byte), 16-19 n-channel with 1 to 4 channels. Any other mode is stored as RGB. The
// alpha sits directly behind the channels; modes 13 and 15 have one channel, so their alpha is
// component 1.

#include "foundation/archive/GSDictionaryValueKind.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstddef>
#include <cstdint>

class GSExtendedColorData;
class GSICCProfile;
class GSFile;
class PIC;
class GSObjectDictionary;
class GSStringTable;
class GSWindow;
class GSColorTransformSet;
template <class T> class GSDynaArray;

// The 6-byte packed colour of 8-bit pixel code, palettes and colour keys: the mode byte, then the
// five components as bytes (value x 256, limited to 0..255); the alpha at byte 1 + channel count.
using GS_COLOR_DATA = std::uint8_t[6];

// Mode, flags and five components, without name, extended data or profile.
struct GSPlainColor
{
    std::int32_t mode = 1;
    std::uint32_t flags = 0;
    float components[5] = {0, 0, 0, 1, 0};

    constexpr GSPlainColor() = default;
    constexpr GSPlainColor(std::int32_t m, float c0, float c1, float c2, float c3, float c4)
        : mode(m), components{c0, c1, c2, c3, c4}
    {
    }
    // Clears the flag word only.
    void ClearFlags() { flags = 0; }
    // All five components 0, the alpha included.
    void ClearComponents();
};

class GSColor
{
public:
    // Colour modes.
    enum : std::int32_t {
        kGrey = 0,
        kRGB = 1,
        kCMYK = 2,
        kBitmap = 3,
        kHIS = 10,
        kHSV = 11,
        kLab = 12,
        kInterfaceLevel = 13,
        kSystemColor = 15,
        kNChannel1 = 16,
        kNChannel4 = 19,
    };
    // Flag word bits.
    enum : std::uint32_t { kSpotColor = 0x1, kApplyTransparency = 0x2 };
    // Options of Convert: let the extended data convert itself; keep spot colours and tints.
    enum : int { kConvertExtendedData = 1, kKeepSpotColors = 2 };
    // Options of the comparisons: alpha, names (IsEqualWithOptions), byte precision, tolerance
    // 0.1 after conversion to a common mode.
    enum : int { kCompareAlpha = 1, kCompareNames = 2, kCompareBytes = 4, kCompareConverted = 8 };

    // ---- constants ------------------------------------------------------------------------------

    static const GSColor Black;     // grey 0, alpha 1
    static const GSColor White;     // grey 1, alpha 1
    static const GSColor Clear;     // RGB 0, 0, 0, alpha 0: no fill
    static const GSColor Undefined; // grey 0, alpha -1: no colour given
    static const GSColor RGBBlack;  // RGB 0, 0, 0, alpha 1
    static const GSColor RGBWhite;  // RGB 1, 1, 1, alpha 1

    // ---- construction and assignment ------------------------------------------------------------

    // Opaque RGB black.
    GSColor() noexcept = default;
    GSColor(const GSColor& other);
    GSColor(GSColor&& other) noexcept;
    // A mode and five bytes, each times 1/255.
    GSColor(int mode, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4);
    // From a packed record (GS_COLOR_DATA): the mode byte validated, five bytes / 255.
    explicit GSColor(const char* packed);
    GSColor(const GSPlainColor& plain);
    // A tint of a base colour: grey, component 0 = the tint amount, alpha 1, with tint data holding
    // the base (the inner base for a tint of a tint). A base with other extended data gives the
    // default colour.
    GSColor(double tint, const GSColor& base);
    ~GSColor();

    // Copies name, mode, flags and components; shares the extended data; takes the profile only
    // when it fits the new effective mode.
    GSColor& operator=(const GSColor& other);
    GSColor& operator=(GSColor&& other) noexcept;

    // ==== value: mode, profile, extended data, name, flags ====================================

    // The mode itself for 0-3, 10-13, 15-19; 1 for every other.
    static std::int32_t ValidMode(std::int32_t mode);
    // Channels of a colour mode: 1 grey, 3 RGB, 4 CMYK, 1 bitmap, 3 HIS, HSV, Lab, 1 interface
    // level and system colour, 1-4 n-channel; 0 for invalid modes.
    static int ChannelCountOfMode(std::int32_t mode);
    // The colour model a profile must have for a mode: 10, 11, 13, 15 give 1, 3 gives 0.
    static std::int32_t ProfileModeOf(std::int32_t mode);

    std::int32_t GetMode() const { return m_mode; }
    void SetMode(std::int32_t mode);
    // The mode the extended data reports when it reports one (0 or more), else the own mode.
    std::int32_t GetEffectiveMode() const;
    bool UsesOwnMode() const;
    // ProfileModeOf the effective mode.
    std::int32_t ProfileModeOf() const { return ProfileModeOf(GetEffectiveMode()); }

    GSICCProfile* GetProfile() const { return m_profile; }
    // Attaches the profile when its colour space fits the effective mode, else clears it.
    void SetProfile(GSICCProfile* profile);

    GSExtendedColorData* GetExtendedData() const { return m_extendedData; }
    // Retains the new data, releases the old; non-null data clears the spot flag.
    void SetExtendedData(GSExtendedColorData* data);
    // Replaces shared extended data by a clone first (clearing the spot flag); the data or null.
    GSExtendedColorData* GetUniqueExtendedData();
    bool HasIndependentComponents() const;
    bool HasExtendedDataOfClass(const GSRuntimeClass* runtimeClass) const;
    // Extended data of class "GSBlendColorData".
    bool IsGradient() const;
    // Tint extended data (GSTintColorData).
    bool IsTint() const;
    // The pattern extended data's tile size, truncated; (0, 0) without extended data.
    void GetPatternSize(std::int32_t& width, std::int32_t& height) const;

    const GSString& GetName() const { return m_name; }
    // Copies the text without its ';' bytes.
    void SetName(const GSString& name);

    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    void SetSpotColor(bool on);
    void SetApplyTransparency(bool on);
    bool IsSpotColor() const;
    bool AppliesTransparency() const;
    // A spot colour without extended data.
    bool IsPlainNamedColor() const { return !m_extendedData && (m_flags & kSpotColor) != 0; }

    // Releases the extended data, empties the name, clears flag bits 0 and 1, sets the mode (with
    // the profile rule) and the five components as given.
    void SetValues(std::int32_t mode, float c0, float c1, float c2, float c3, float c4);
    // Releases the extended data, empties the name and copies mode, flags and components.
    void SetPlain(const GSPlainColor& plain);
    // Copies mode, flags and components; name, extended data and profile stay.
    void SetPlainPart(const GSPlainColor& plain);
    void SetPlainPart(const GSColor& other);
    GSPlainColor GetPlain() const;

    // Assigns the colour to the target, then makes the target a process colour.
    void ResolvedCopyTo(GSColor& target) const;
    // The colour for a place of its fill (a position relative to one tile): extended data with a
    // mode of its own computes it; other extended data lends only its alpha.
    GSColor ResolvedForContext(const float* context) const;
    bool IsContextFree() const;
    // Attaches the data the extended data gives in its place for drawing into a picture of a
    // kind over a rectangle (clearing the spot flag); nothing when it gives none.
    void ReplaceExtendedDataFor(std::int32_t kind, const PIC* picture, const GSTRect<float>& rect);
    // Lets the extended data prepare for drawing in a colour model; 0 when ready.
    [[nodiscard]] std::int16_t PrepareExtendedData(std::int32_t model, const GSColorTransformSet* transforms,
                                                   std::int16_t flag) const;
    // Callback of ForEachContainedColor: may change the colour; its result is handed back.
    using ContainedColorCallback = std::int32_t (*)(GSColor& colour, std::int32_t flags, void* context);
    std::int32_t ForEachContainedColor(std::int32_t flags, void* context, ContainedColorCallback callback);
    // The contained colour of an index: the extended data's, or the colour itself for index 0 when
    // it is a spot colour; null otherwise.
    const GSColor* GetContainedColor(std::int32_t index) const;

    // ==== value: components and alpha ==========================================================
    // Component indexes count from 0 and stay below 5.

    float GetComponent(int i) const { return m_components[i]; }
    void SetComponent(int i, float value) { m_components[i] = value; }
    // v x 256 limited to 0..255, truncated (NaN gives 0).
    std::uint8_t GetComponentByte(int i) const;
    // v x 65535 rounded half up, limited to 0..65535 (NaN gives 0): the float to 16-bit rule of
    // pixel rows, which gives back every 16-bit value set with SetComponentWords.
    std::uint16_t GetComponentWord(int i) const;
    void SetComponentByte(int i, std::uint8_t value);
    void GetComponents(int n, float* out) const;
    void GetComponentBytes(int n, std::uint8_t* out) const;
    void GetComponentWords(int n, std::uint16_t* out) const;
    void SetComponents(int n, const float* in);
    void SetComponentBytes(int n, const std::uint8_t* in);
    void SetComponentWords(int n, const std::uint16_t* in);
    // Sets the colour from 1-5 values: without a mode (mode < 0) the count chooses grey, RGB or
    // CMYK; with a mode the count must be its channel count or one more. 0, or 1 when the count
    // does not fit.
    [[nodiscard]] GSStatus SetComponentsFromFloats(std::int32_t mode, int count, const float* values);
    // Channels of the mode (ChannelCountOfMode).
    int GetChannelCount() const { return ChannelCountOfMode(m_mode); }
    float GetAlpha() const { return m_components[AlphaIndex()]; }
    std::uint8_t GetAlphaByte() const { return GetComponentByte(AlphaIndex()); }
    std::uint16_t GetAlphaWord() const { return GetComponentWord(AlphaIndex()); }
    // A system colour becomes RGB first.
    void SetAlpha(float value);
    void SetAlphaByte(std::uint8_t value);
    bool IsVisible() const { return GetAlpha() != 0.0f; }
    bool HasTransparency(std::int32_t kind) const;
    bool ExtendedDataHasTransparency(std::int32_t kind) const;
    // A channel or the alpha below 0, above 1 or NaN.
    bool IsOutOfRange() const;
    void ClampComponents();
    void SwapComponents(int i, int j);
    void AddComponents(const GSColor& other);
    bool IsWhite() const;
    bool IsGrey() const;

    // ==== value: equality and colour lists ======================================================

    // Equal modes and flag words, then the channels (and the alpha with option 1) compared
    // exactly, as bytes (option 4) or within 0.1 (option 8).
    bool CompareComponents(const GSColor& other, int options) const;
    // With option 8 both colours converted to their common mode first.
    bool CompareConverted(const GSColor& other, int options) const;
    // Names, extended data and components (with or without alpha).
    bool IsEqual(const GSColor& other, bool withAlpha) const;
    bool IsEqualWithOptions(const GSColor& other, int options) const;

    // Options of AddToColorList.
    enum : int { kListAlpha = 1, kListAlphaAware = 2, kListEqual = 4, kListUnnamed = 8 };
    // Appends a copy unless the list refuses it; whether it was appended.
    bool AddToColorList(GSDynaArray<GSColor>& list, int options) const;
    // Adds the named colours the colour holds; whether any was added.
    bool CollectNamedColors(GSDynaArray<GSColor>& list) const;

    // A tint becomes its plain colour, a spot colour loses its flag and name; whether it changed.
    bool MakeProcessColor();
    // A grey colour becomes the ink (grey 1) or a tint of it.
    void TintWith(const GSColor& ink);

    // ==== conversion, mixing and derived colours ================================================

    // Converts to a mode or picture type (negative screen types mean RGB; -24 also exchanges
    // components 0 and 2). Options: kConvertExtendedData, kKeepSpotColors.
    void Convert(std::int32_t target, int options);
    void ConvertTo(std::int32_t target, bool alsoExtendedData) { Convert(target, alsoExtendedData ? 1 : 0); }
    GSColor ConvertedCopy(std::int32_t target, bool alsoExtendedData) const;
    // The component conversion alone.
    void ConvertComponents(std::int32_t target);
    std::int32_t CommonModeWith(const GSColor& other) const;
    // Moves the colour towards another by a fraction (gradients stop by stop).
    void MixWith(double fraction, const GSColor& other);
    GSColor MixedCopy(const GSColor& other, double fraction) const;
    // A two-stop gradient colour over one channel for colour sliders; the default colour while
    // gradients are not available or the channel is out of range.
    GSColor ChannelRamp(int channel, float from, float to) const;

    float GetGrey() const;
    // A grey for text on this colour.
    GSColor ContrastingGrey() const;
    // Opaque black on light colours, opaque white on dark ones.
    GSColor BlackOrWhiteFor() const;
    // Dims the colour: saturation and value reduced by an amount (> 0) or the theme's factor.
    void Dim(int selector, double amount);
    GSColor DimmedCopy(int selector) const;
    // The most transparent colour that looks the same drawn over the background.
    void RemoveBackground(const GSColor& background);

    // ==== pixels, packed colours, system colours and separations ================================

    // Writes count pixels of a picture type (with the alpha behind the channels when withAlpha).
    // Extended data fills them itself when it can. The result is 1 for a plain fill, else the
    // extended data's result.
    std::int16_t FillPixels(std::int32_t type, const GSColorTransformSet* transform, bool withAlpha,
                            void* out, std::int32_t count, const std::int32_t* position = nullptr,
                            std::int32_t sampling = 0) const;
    // FillPixels, then the alpha moved out of the pixels into alphaOut (times the mask when one is
    // given); without alpha the mask is the alpha plane. Answers the alpha plane written.
    const void* FillPixelsSeparateAlpha(std::int32_t type, const GSColorTransformSet* transform,
                                        bool withAlpha, void* out, void* alphaOut, std::int32_t count,
                                        const void* mask, const std::int32_t* position = nullptr,
                                        std::int32_t sampling = 0) const;
    void GetPacked(GS_COLOR_DATA& out) const;
    void SetPacked(const GS_COLOR_DATA& in);
    // A system colour (mode 15) becomes its RGB colour (the alpha byte is lost).
    void ResolveSystemColor();
    // Low and high colours of a colour-range selection.
    static void ToleranceRange(const GSColor& colour, int tolerance, GSColor& low, GSColor& high,
                               bool withAlpha, bool adaptive);

    // The colour on one separation plate (empty name: the process plates); whether handled.
    bool SeparationColor(const GSString& plateName, bool hideOthers, GSColor& out) const;
    // One channel as a tint of its own ink; 0, or 1 on failure.
    [[nodiscard]] GSStatus ChannelTint(int channel, GSColor& out) const;
    // Bits 0-3 for cyan, magenta, yellow and black in use.
    std::uint32_t UsedProcessPlates() const;
    // The only process plate in use, 3 when none, -1 for two or more or a non-CMYK colour.
    int SingleProcessPlate() const;
    bool HasSpotInk() const;
    // Empties the list and adds the spot colours; whether nothing was found.
    bool CollectSeparationColors(GSDynaArray<GSColor>& list) const;

    // ==== stored forms ==========================================================================

    // The archive object (version 0x105); 0 or 1.
    [[nodiscard]] GSStatus Write(GSFile* file) const;
    [[nodiscard]] GSStatus Read(GSFile* file);
    // Appends the one-line text form ("v3;mode;byte,float;...;name;" and, with the extended part,
    // the spot flag and a tint's base colour); 0, or 1 when it could not be stored whole.
    [[nodiscard]] GSStatus FormatText(bool withExtendedPart, GSString& out) const;
    // The text form alone; the null string when it could not be stored whole.
    GSString FormatText(bool withExtendedPart) const;
    // Reads the text form; 0, or 1 with the colour unchanged. rest, when given, receives the text
    // after the colour's fields.
    [[nodiscard]] static GSStatus ParseText(GSColor& colour, bool withExtendedPart, const GSString& text,
                                            GSString* rest = nullptr);
    // The version, mode and component fields; the text after them goes to rest. 0, or 1 with the
    // colour unchanged when the text names no mode or a field holds no number.
    [[nodiscard]] static GSStatus ParseTextFields(GSColor& colour, const GSString& text,
                                                  std::int32_t* version, GSString* rest);
    // "#rrggbb" of the colour converted to RGB.
    GSString HexText() const;
    // One or two hexadecimal digits per channel of the effective mode, optionally alpha digits;
    // 0, or 1 with the colour unchanged.
    [[nodiscard]] static GSStatus ParseHexText(const GSString& text, GSColor& colour, bool* alphaGiven);
    // The dictionary form ("Name", "Model", "Values", "SpotColor", "ApplyTransparency",
    // "Gradient", "Matrix"); 0 or 1. With the gradient fallback the dictionary itself may be a
    // gradient.
    [[nodiscard]] static GSStatus ReadFromDictionary(GSColor& colour, const GSObjectDictionary& dictionary,
                                                     bool gradientFallback);
    // Stores the text form (without the extended part) under a key; 0, or 1 when the table fails.
    [[nodiscard]] GSStatus WriteToStringTable(GSStringTable& table, const GSString& key) const;

private:
    // Constants: constant-initialised, so they exist before any dynamic initialisation.
    constexpr GSColor(std::int32_t mode, float c0, float c1, float c2, float c3) noexcept
        : m_mode(mode), m_components{c0, c1, c2, c3, 0.0f}
    {
    }

    // Index of the alpha: the channel count (1 for modes 13 and 15).
    int AlphaIndex() const { return ChannelCountOfMode(m_mode); }
    // Drops a profile whose colour space no longer fits the effective mode.
    void ApplyProfileRule();
    void ReleaseExtendedData();
    // The text parser; depth counts nested tint colours.
    [[nodiscard]] static GSStatus ParseTextAtDepth(GSColor& colour, bool withExtendedPart,
                                                   const GSString& text, GSString* rest, int depth);
    // The component conversion through the attached profile; false when no transform from it to
    // the target model can be set up.
    [[nodiscard]] bool ConvertComponentsByProfile(std::int32_t model);
    // The component conversion without profile (the fixed formulas).
    void ConvertComponentsByFormulas(std::int32_t model);

    std::int32_t m_mode = 1;
    std::uint32_t m_flags = 0;
    float m_components[5] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    GSString m_name;
    GSExtendedColorData* m_extendedData = nullptr;
    GSICCProfile* m_profile = nullptr;
};

// Colours stored in object dictionaries (GSColorDictionary.cpp): GSObjectDictionary's Color accessors.
template <> struct GSDictionaryValueKind<GSColor>
{
    static constexpr std::string_view kName = "Color";
    static GSObject* NewObject(const GSColor& value);
    static const GSColor* Find(const GSObjectDictionary& dictionary, const GSString& key);
    static GSColor Convert(const GSObjectDictionary& dictionary, const GSString& key,
                           const GSColor& defaultValue);
    static GSObject* NewArrayObject(const GSDynaArray<GSColor>& value);
    static GSDynaArray<GSColor> FindArray(const GSObjectDictionary& dictionary, const GSString& key);
    static GSDynaArray<GSColor> ConvertArray(const GSObjectDictionary& dictionary, const GSString& key);
};

// ---- conversion, mixing and derived colours -------------------------------------------------------

// The mode two colours meet in: three-channel models win, else the one with more channels; 13 and
// 15 count as RGB.
std::int32_t CommonColorMode(std::int32_t a, std::int32_t b);
// The smallest alpha with which the colour over the background gives the same result.
float MinimumAlphaOver(int channelCount, const float* background, const float* colour);
// Shared results (main thread): each call may overwrite what the previous one returned.
const GSColor& UILevelColor(double level, const GSWindow* window);
const GSColor& WhiteForType(std::int32_t type);

// ---- pixels and packed colours --------------------------------------------------------------------

// count copies of one pixel of pixelBytes bytes laid side by side into out: the pixel once, then
// what is written copied onto the rest in doubling blocks (a few block copies, not one per pixel).
void FillRepeatedPixel(void* out, const void* pixel, std::size_t pixelBytes, std::int32_t count);
// Row fillers: count pixels of valuesPerPixel values each.
void FillPixelBytes(const float* values, int valuesPerPixel, std::int32_t count, std::uint8_t* out);
void FillPixelWords(const float* values, int valuesPerPixel, std::int32_t count, std::uint16_t* out);
void FillPixelFloats(const float* values, int valuesPerPixel, std::int32_t count, float* out);
// Mode 1, bytes 0, 0, 0 and alpha 0.
void InitPackedColor(GS_COLOR_DATA& record);
// The 8-bit conversion of a packed record to a picture type.
void ConvertPackedColor(GS_COLOR_DATA& record, std::int32_t type);
// A mode-15 record becomes RGB (bytes 1-3; the alpha byte 2 is overwritten).
void ResolveSystemColor(GS_COLOR_DATA& record);
void ColorToleranceRange(const GS_COLOR_DATA& source, int tolerance, GS_COLOR_DATA& low, GS_COLOR_DATA& high,
                         bool withAlpha, bool adaptive);
// Palette sizes of indexed formats (outputs unchanged above 256 colours).
void PaletteSizeFor(std::int32_t count, std::int32_t& paletteSize, std::int32_t& bitsPerPixel);
void PaletteSizeForAnyDepth(std::int32_t count, std::int32_t& paletteSize, std::int32_t& bitsPerPixel);
// The name of a channel of a colour model ("A" for the alpha).
GSString ChannelName(std::int32_t model, int channel);
// "Cyan", "Magenta", "Yellow", "Black" for CMYK channels 0-3; null otherwise.
const char* CMYKChannelName(std::int32_t model, int channel);

// ---- stored forms ---------------------------------------------------------------------------------

// The mode a hexadecimal text's digit count suggests, or -1.
std::int32_t HexTextMode(const GSString& text);
// Sort comparison by name.
int CompareColorNames(const GSColor& a, const GSColor& b);
