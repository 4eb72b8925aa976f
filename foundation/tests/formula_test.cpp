// Formula parsing and evaluation: precedence, functions, constants, variables, unit suffixes,
// the parser's deliberate quirks, and the limits on nesting and on results.

#include "foundation/services/GSFormulaParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Holds status, value and flags together, so a test can check all three after the parser that made
// them is gone.
struct Evaluation
{
    GSStatus code;
    double value;
    std::uint32_t flags;
};

// Executes even when Parse failed, so value then comes from whatever was compiled before the
// error; error tests therefore look at code alone. The parser is new for each call and has no
// added constants or suffixes.
Evaluation Evaluate(const char* text)
{
    GSFormulaParser parser;
    GSStatus code = parser.Parse(GSString(text));
    double value = parser.Execute();
    return {code, value, parser.GetFlags()};
}

TEST(FormulaParser, EvaluatesWorkedExamples)
{
    // Expected values worked out by hand from the operator rules.
    struct Case
    {
        const char* text;
        double value;
    };
    // 2^3^2 is 2^9 = 512, and -2^2 is (-2)^2 = 4. A divisor of 0 or 0.000001 leaves the dividend
    // unchanged, while 0.00001 divides. Conditions and logical operators take only positive
    // numbers as true, so if(-1;2;3) is 3 and 0|-1 is 0. & is logical: 3&2 gives 1, where a
    // bitwise and would give 2. Halves round upwards, so -2.5 becomes -2.
    const Case cases[] = {
        {"2 * 3 + 4", 10},   {"2 + 3 * 4", 14},   {"(2+3) * 4", 20},   {"2^3^2", 512}, // right-associative
        {"-2^2", 4},                                               // the sign belongs to the factor
        {"2^-1", 0.5},       {"10 - 4 - 3", 3},                    // left-associative
        {"64 / 4 / 2", 8},   {"1,5 + 1.5", 3},    {"1 000", 1000}, // spaces are removed before parsing
        {"max(1;7;3)", 7},   {"min(4;-2;9)", -2}, {"if(1;2;3)", 2},    {"if(0;2;3)", 3},
        {"if(-1;2;3)", 3},   {"5/0", 5},          {"5/0.000001", 5},   {"5/0.00001", 500000},
        {"sqrt(-4)", 0},     {"sqrt(0)", 0},      {"sqrt(2.25)", 1.5}, {"round(2.5)", 3},
        {"round(-2.5)", -2}, {"floor(-1.5)", -2}, {"ceil(-1.5)", -1},  {"abs(-3.5)", 3.5},
        {"sin(0)", 0},       {"cos(0)", 1},       {"tan(0)", 0},       {"1>=1", 1},
        {"1>1", 0},          {"1<=0", 0},         {"0<1", 1},          {"2=2", 1},
        {"1+2>2", 1}, // comparisons bind like multiplication
        {"3&0", 0},          {"3&2", 1},          {"3|0", 1},          {"0|-1", 0},
        {"1e3", 1000},       {"2e3+1", 2000}, // the exponent is read, but parsing stops at the letter e
        {"2+3abc", 5},                        // trailing text is ignored
        {".5", 0.5},         {"+4", 4},           {"-(1+2)*2", -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Evaluation e = Evaluate(c.text);
        EXPECT_EQ(e.code, 0);
        // The tolerance absorbs binary rounding, as in 5/0.00001, whose divisor has no exact
        // double.
        EXPECT_NEAR(e.value, c.value, 1e-9);
    }
}

TEST(FormulaParser, SyntaxErrorsGiveCodeOne)
{
    // Spaces are removed but a tab is not, so "\t1" fails. A factor takes one sign, which rules
    // out "--1". Function names and variables are lowercase only, min needs at least two
    // arguments, and if needs exactly three.
    const char* texts[] = {
        "",      "   ", "min(4)", "if(1;2)", "Sin(1)", "X",     "sin(1", "(1+2",
        "sin 1", "*2",  "--1",    "2+",      "\t1",    "max()", "(",     "if(1;2;3;4)",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Evaluate(text).code, 1);
    }
}

TEST(FormulaParser, FailedParseKeepsWhatWasCompiled)
{
    // One parser serves all three texts, to show that a failed parse replaces the earlier program
    // instead of adding to it.
    GSFormulaParser parser;
    EXPECT_EQ(parser.Parse(GSString("")), 1);
    EXPECT_EQ(parser.Execute(), 0.0);
    // "2+" compiles the literal 2 and no operator; callers still execute it.
    EXPECT_EQ(parser.Parse(GSString("2+")), 1);
    EXPECT_EQ(parser.Execute(), 2.0);
    EXPECT_EQ(parser.Parse(GSString("sin(")), 1);
    // The 2 from the previous text must not reappear here; "sin(" compiled no value, so the result
    // is 0.
    EXPECT_EQ(parser.Execute(), 0.0);
}

TEST(FormulaParser, NegatingZeroGivesNegativeZero)
{
    Evaluation e = Evaluate("-0");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.value, 0.0);
    // The comparison above holds for 0.0 and -0.0 alike, so only the sign bit tells them apart.
    // Computing 0 - x instead of negating would give positive zero.
    EXPECT_TRUE(std::signbit(e.value));
}

TEST(FormulaParser, FlagsRecordWhatWasMet)
{
    struct Case
    {
        const char* text;
        std::uint32_t flags;
    };
    // Flags describe kinds of operation, not single operators: & counts as a sum operator and < as
    // a product operator, matching their precedence. The last text uses a variable, a constant, a
    // function, a product and a sum, and so sets five flags at once.
    const Case cases[] = {
        {"12.5", 0},
        {"-2^2", 0}, // power and sign set no flag
        {"x", GSFormulaParser::kReadVariable},
        {"pi", GSFormulaParser::kReadConstant},
        {"sqrt(4)", GSFormulaParser::kCalledFunction},
        {"1+1", GSFormulaParser::kUsedSumOperator},
        {"1&1", GSFormulaParser::kUsedSumOperator},
        {"2*2", GSFormulaParser::kUsedProductOperator},
        {"2<3", GSFormulaParser::kUsedProductOperator},
        {"max(x;PI)*2-1", 0x1 | 0x2 | 0x4 | 0x8 | 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Evaluate(c.text).flags, c.flags);
    }
    // Each parse starts with no flags.
    GSFormulaParser parser;
    // This parse sets kReadConstant, which gives the next one a flag to clear.
    ASSERT_EQ(parser.Parse(GSString("pi")), 0);
    ASSERT_EQ(parser.Parse(GSString("3")), 0);
    EXPECT_EQ(parser.GetFlags(), 0u);
}

TEST(FormulaParser, PiIsMatchedWithoutCase)
{
    for (const char* text : {"PI * 2", "pi * 2", "Pi*2"}) {
        SCOPED_TRACE(text);
        Evaluation e = Evaluate(text);
        EXPECT_EQ(e.code, 0);
        EXPECT_DOUBLE_EQ(e.value, 6.283185307179586);
        // Comparing the whole flag word also proves that "pi" was not taken as the variable p with
        // trailing text, which would parse without an error too.
        EXPECT_EQ(e.flags, GSFormulaParser::kReadConstant | GSFormulaParser::kUsedProductOperator);
    }
}

TEST(FormulaParser, VariablesAreSetBetweenParseAndExecute)
{
    GSFormulaParser parser;
    // Parse must come before SetVariable, because parsing sets the variables back to 0.
    ASSERT_EQ(parser.Parse(GSString("x*x + 2*y")), 0);
    parser.SetVariable('x', 3);
    parser.SetVariable('y', 0.5);
    // 3*3 + 2*0.5 = 10.
    EXPECT_DOUBLE_EQ(parser.Execute(), 10);
    // Executing again starts from an empty stack.
    parser.SetVariable('x', -1);
    // y still holds 0.5 from before, so the result is (-1)*(-1) + 2*0.5 = 2.
    EXPECT_DOUBLE_EQ(parser.Execute(), 2);
    // Only lowercase letters name variables.
    parser.SetVariable('X', 100);
    // '{' follows 'z' directly in ASCII, so this checks the upper end of the accepted range.
    parser.SetVariable('{', 100);
    EXPECT_DOUBLE_EQ(parser.Execute(), 2);
    // A new parse resets the variables.
    ASSERT_EQ(parser.Parse(GSString("x")), 0);
    EXPECT_EQ(parser.Execute(), 0.0);
    // "xy" is the variable x followed by unparsed text.
    ASSERT_EQ(parser.Parse(GSString("xy")), 0);
    parser.SetVariable('x', 7);
    parser.SetVariable('y', 100);
    EXPECT_EQ(parser.Execute(), 7.0);
}

TEST(FormulaParser, LongestConstantNameWinsInEitherOrder)
{
    for (bool longFirst : {false, true}) {
        SCOPED_TRACE(longFirst);
        GSFormulaParser parser;
        if (longFirst) {
            parser.AddConstant(GSString("ab"), 10);
            parser.AddConstant(GSString("a"), 3);
        } else {
            parser.AddConstant(GSString("a"), 3);
            parser.AddConstant(GSString("ab"), 10);
        }
        // If "a" won, the parse would still succeed with "b * 2" as ignored trailing text and the
        // result would be 3. The value is what shows the right match.
        ASSERT_EQ(parser.Parse(GSString("ab * 2")), 0);
        EXPECT_EQ(parser.Execute(), 20.0);
        // Constants stay registered from one parse to the next, unlike variable values.
        ASSERT_EQ(parser.Parse(GSString("a * 2")), 0);
        EXPECT_EQ(parser.Execute(), 6.0);
        // Added constants are matched without regard to case, as pi is.
        ASSERT_EQ(parser.Parse(GSString("AB")), 0);
        EXPECT_EQ(parser.Execute(), 10.0);
    }
}

TEST(FormulaParser, ConstantsFromAnArrayAndShadowedDuplicates)
{
    GSDynaArray<GSFormulaConstant> constants;
    ASSERT_EQ(constants.Append(GSFormulaConstant{GSString("width"), 640}), 0);
    ASSERT_EQ(constants.Append(GSFormulaConstant{GSString("height"), 480}), 0);
    ASSERT_EQ(constants.Append(GSFormulaConstant{GSString("width"), 1}),
              0); // an identical name is never matched
    GSFormulaParser parser;
    parser.AddConstants(constants);
    ASSERT_EQ(parser.Parse(GSString("width/2 + height")), 0);
    // 640/2 + 480 = 800; had the later width of 1 been used, the result would be 480.5.
    EXPECT_EQ(parser.Execute(), 800.0);
    EXPECT_EQ(parser.GetFlags() & GSFormulaParser::kReadConstant, GSFormulaParser::kReadConstant);
    // A constant name that starts like a function loses to the function.
    parser.AddConstant(GSString("sinus"), 5);
    // The text is read as sin followed by "us", where an opening parenthesis is required.
    EXPECT_EQ(parser.Parse(GSString("sinus")), 1);
}

// A suffix that doubles the value before it.
void DoubleValue(const GSFormulaExec& instruction, GSFormulaParser& parser)
{
    // userValue is the pointer given to AddSuffix, here a call counter. The callback works on the
    // parser's stack: it must pop its operand and push one result, or the rest of the formula
    // would compute with the wrong values.
    int* calls = static_cast<int*>(instruction.userValue);
    ++*calls;
    parser.Push(parser.Pop() * 2);
}

TEST(FormulaParser, SuffixesConvertTheSignedOperand)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // A suffix binds tighter than the power and sum operators: 2mm^2 is (2*2)^2 = 16, and 1+2mm is
    // 1 + 4 = 5.
    const Case cases[] = {
        {"3mm", 6}, {"3MM", 6}, {"(1+2)mm", 6}, {"-3mm", -6}, {"-(1+2)mm", -6}, {"1+2mm", 5}, {"2mm^2", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared before the parser because the parser hands this address to the callback during
        // Execute.
        int calls = 0;
        GSFormulaParser parser;
        parser.AddSuffix(GSString("mm"), &DoubleValue, &calls);
        ASSERT_EQ(parser.Parse(GSString(c.text)), 0);
        EXPECT_EQ(parser.Execute(), c.value);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(parser.GetFlags() & GSFormulaParser::kAppliedSuffix, GSFormulaParser::kAppliedSuffix);
    }
}

TEST(FormulaParser, FirstRegisteredSuffixWinsAndOnlyOneApplies)
{
    int first = 0;
    int second = 0;
    GSFormulaParser parser;
    // Suffixes are tried in the order of registration, unlike constants, where the longest name
    // wins whatever the order.
    parser.AddSuffix(GSString("m"), &DoubleValue, &first);
    parser.AddSuffix(GSString("mm"), &DoubleValue, &second);
    // "m" is found first; the second "m" is then trailing text.
    ASSERT_EQ(parser.Parse(GSString("5mm")), 0);
    // One doubling gives 10; the unused second suffix leaves its counter at 0.
    EXPECT_EQ(parser.Execute(), 10.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(FormulaParser, ArgumentListsAreLimited)
{
    // list("max", 3) returns "max(1;2;3)".
    auto list = [](const char* name, int count) {
        std::string text = name;
        text += "(";
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                text += ";";
            text += std::to_string(i);
        }
        text += ")";
        return text;
    };
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid throughout the call.
    Evaluation e = Evaluate(list("max", 1000).c_str());
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.value, 1000.0);
    // max returns the last argument and min the first, so together they show that both ends of a
    // full list were evaluated.
    EXPECT_EQ(Evaluate(list("min", 1000).c_str()).value, 1.0);
    EXPECT_EQ(Evaluate(list("max", 1001).c_str()).code, 1);
}

TEST(FormulaParser, DeepNestingIsASyntaxError)
{
    // Within the limit the result is exact; far beyond it, the parse fails instead of running
    // out of stack.
    std::string shallow = std::string(150, '(') + "1" + std::string(150, ')');
    Evaluation e = Evaluate(shallow.c_str());
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.value, 1.0);

    // The parentheses are balanced, so the error can only come from the depth.
    std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(Evaluate(deep.c_str()).code, 1);

    // The power operator is right-associative, so a chain of them nests although it has no
    // parentheses.
    std::string powers = "1";
    for (int i = 0; i < 100000; ++i)
        powers += "^1";
    EXPECT_EQ(Evaluate(powers.c_str()).code, 1);

    // Signs and function arguments are further ways to nest, and each has to count towards the
    // limit.
    std::string negations;
    for (int i = 0; i < 50000; ++i)
        negations += "-(";
    negations += '1';
    negations.append(50000, ')');
    EXPECT_EQ(Evaluate(negations.c_str()).code, 1);
    std::string arguments;
    for (int i = 0; i < 50000; ++i)
        arguments += "abs(";
    arguments += '1';
    arguments.append(50000, ')');
    EXPECT_EQ(Evaluate(arguments.c_str()).code, 1);
}

TEST(FormulaParser, NonFiniteResultsFail)
{
    // The texts are valid and fail only when executed: 10^400 exceeds the range of a double, the
    // root of -8 is not a number, and x is 0 after parsing, which makes x^-1 infinite.
    const char* texts[] = {"10^400", "(0-8)^0.5", "-(10^300*10^300)", "tan(pi/2)^400", "x^-1"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        GSFormulaParser parser;
        ASSERT_EQ(parser.Parse(GSString(text)), 0);
        // Starts at a value other than 0, so that the check below proves Execute cleared it.
        double result = 123;
        EXPECT_EQ(parser.Execute(result), 1);
        EXPECT_EQ(result, 0.0);
        // This overload reports no status, so a failed formula looks the same as one whose result
        // is 0.
        EXPECT_EQ(parser.Execute(), 0.0);
    }
    GSFormulaParser parser;
    ASSERT_EQ(parser.Parse(GSString("2^10")), 0);
    double result = 0;
    EXPECT_EQ(parser.Execute(result), 0);
    EXPECT_EQ(result, 1024.0);
}

TEST(FormulaParser, RoundingLeavesHugeValuesAlone)
{
    // 2^70 has no fraction: rounding functions give it back unchanged.
    EXPECT_EQ(Evaluate("round(2^70)").value, 1180591620717411303424.0);
    // The inner parentheses are needed: the sign belongs to the factor, so -2^70 would be (-2)^70,
    // a positive number.
    EXPECT_EQ(Evaluate("floor(-(2^70))").value, -1180591620717411303424.0);
    // 2^63 is one more than the largest signed 64-bit integer, so rounding by way of such an
    // integer would overflow.
    EXPECT_EQ(Evaluate("ceil(2^63)").value, 9223372036854775808.0);
}

TEST(FormulaParser, StackOperationsOnAnEmptyStack)
{
    // Push and Pop work without a parsed formula, and popping an empty stack gives 0 instead of
    // failing.
    GSFormulaParser parser;
    EXPECT_EQ(parser.Pop(), 0.0);
    parser.Push(4);
    parser.Push(5);
    EXPECT_EQ(parser.Pop(), 5.0);
    EXPECT_EQ(parser.Pop(), 4.0);
    EXPECT_EQ(parser.Pop(), 0.0);
}

} // namespace
