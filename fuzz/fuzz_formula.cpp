// Typed formulas from the user: the parser and the stack machine on arbitrary text, with a named
// constant, a unit suffix and the variables set, and the unit workers' reading of typed values.
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/services/GSFormulaParser.h"
#include "foundation/services/GSUnitWorker.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

void Halve(const GSFormulaExec&, GSFormulaParser& parser)
{
    parser.Push(parser.Pop() / 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GSString text = fuzz::Input(data, size).Text();

    GSFormulaParser parser;
    parser.AddConstant(GSString("width"), 640);
    parser.AddConstant(GSString("w"), 2);
    parser.AddSuffix(GSString("mm"), &Halve, nullptr);
    (void)parser.Parse(text);
    for (char letter = 'a'; letter <= 'z'; ++letter)
        parser.SetVariable(letter, letter - 'a' - 3.5);
    double result = 0;
    (void)parser.Execute(result);
    (void)parser.Execute();

    GSDistanceUnitWorker distance;
    distance.SelectUnit(static_cast<std::int32_t>(size % 5));
    (void)distance.FormatValue(distance.EvaluateText(text), 0);
    GSPercentUnitWorker percent(GSString(), true);
    percent.SelectUnit(static_cast<std::int32_t>(size % 6));
    (void)percent.FormatValue(percent.EvaluateText(text), 0);
    (void)distance.FindSuffixAt(text, static_cast<std::int64_t>(size / 2));
    return 0;
}
