// Outside data reaching the colour's readers: the one-line text form (with and without the
// extended part, one colour after another), hexadecimal text, the archive object on its own and
// inside an archive session, and the colour value of a dictionary read from an archive.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "colour/value/GSColor.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

void UseColour(const GSColor& colour)
{
    GSString text;
    if (colour.FormatText(true, text) != 0)
        return;
    GSColor back;
    (void)GSColor::ParseText(back, true, text);
    GS_COLOR_DATA packed;
    colour.GetPacked(packed);
    ConvertPackedColor(packed, 2);
    std::uint8_t pixels[4 * 18];
    colour.FillPixels(1, nullptr, true, pixels, 4);
    (void)colour.ConvertedCopy(0x1002, true).GetGrey();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input(data, size);
    if (input.Empty())
        return 0;
    int mode = input.First() % 5;

    if (mode <= 1) {
        GSString text = input.Rest().Text();
        GSColor colour;
        if (mode == 0) {
            (void)GSColor::ParseText(colour, true, text);
        } else {
            // Colours read one after another from one line, as palettes store them.
            GSString rest = text;
            for (int i = 0; i < 64 && rest.HasText(); ++i) {
                GSString next;
                if (GSColor::ParseText(colour, false, rest, &next) != 0)
                    break;
                rest = next;
            }
        }
        UseColour(colour);
        GSColor hex;
        bool alpha = false;
        if (GSColor::ParseHexText(text, hex, &alpha) == 0)
            UseColour(hex);
        (void)HexTextMode(text);
        return 0;
    }

    GSFile file(input.Rest().Bytes());
    if (file.OpenWorker() != 0)
        return 0;
    if (mode == 2) {
        GSColor colour;
        (void)colour.Read(&file);
        UseColour(colour);
    } else if (mode == 3) {
        if (file.BeginReadArchive() == 0) {
            GSColor colour;
            (void)colour.Read(&file);
            UseColour(colour);
            file.EndReadArchive();
        }
    } else {
        GSObjectDictionary dictionary;
        if (dictionary.Read(&file) == 0) {
            UseColour(dictionary.GetColor("Colour", GSColor::Black));
            GSDynaArray<GSColor> colours = dictionary.GetColorArray<GSColor>("Colours");
            for (std::int64_t i = 0; i < colours.Count() && i < 16; ++i)
                UseColour(colours[i]);
        }
    }
    return 0;
}
