#pragma once
// Small arithmetic formulas typed into number entries: "2 * (3 + 4)", "max(1; x)", "10mm".
// GSFormulaParser compiles a text into instructions of a stack machine (GSFormulaExec) and runs
// them to a double. Named constants and unit suffixes can be registered before parsing. The
// parser is a short-lived value: build one, parse, optionally set variables, execute.
//
// Grammar, lowest precedence first (spaces are removed before parsing):
//   expression := term { ("+" | "-" | "&" | "|") term }
//   term       := power { ("*" | "/" | ">=" | ">" | "<=" | "<" | "=") power }
//   power      := factor [ "^" power ]
//   factor     := [ "-" | "+" ] ( "(" expression ")" | primary ) [ unit suffix ]
//   primary    := function "(" expression { ";" expression } ")" | constant | number | letter
// Parsing stops at the first character no rule takes; what follows is ignored.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFormulaParser;
struct GSFormulaExec;

// A unit suffix's conversion: by convention it pops one value from the parser, converts it and
// pushes the result. The instruction carries the user value registered with the suffix.
using GSFormulaSuffixCallback = void (*)(const GSFormulaExec& instruction, GSFormulaParser& parser);

// One instruction of the stack machine.
struct GSFormulaExec
{
    using Operation = void (GSFormulaParser::*)(const GSFormulaExec& instruction);

    // A member operation of the parser, or none for a suffix instruction.
    Operation operation = nullptr;
    // The letter index of a variable instruction, the argument count of a function instruction.
    std::int32_t integerOperand = 0;
    // The value a literal or constant instruction pushes.
    double doubleOperand = 0.0;
    // Used when there is no operation.
    GSFormulaSuffixCallback suffixCallback = nullptr;
    void* userValue = nullptr;
};

// A named constant offered to formulas.
struct GSFormulaConstant
{
    GSString name;
    double value = 0.0;
};

class GSFormulaParser
{
public:
    // Flag bits of the last parse.
    enum : std::uint32_t {
        kReadVariable = 0x1,
        kReadConstant = 0x2,
        kCalledFunction = 0x4,
        kUsedSumOperator = 0x8,
        kUsedProductOperator = 0x10,
        kAppliedSuffix = 0x20,
    };

    // How deeply expressions (in parentheses and argument lists) and powers may nest; deeper
    // text is a syntax error.
    static constexpr std::int32_t kMaxNesting = 200;

    // Empty text and program, no suffixes, the built-in constant "pi".
    GSFormulaParser();

    // Inserts a constant before the first one whose name is a proper prefix of the new name
    // (ignoring case), else appends it, so that the longest matching name wins.
    void AddConstant(const GSString& name, double value);
    void AddConstant(const GSFormulaConstant& constant) { AddConstant(constant.name, constant.value); }
    void AddConstants(const GSDynaArray<GSFormulaConstant>& constants);
    // Appends a unit suffix (matched ignoring case, first registered first).
    void AddSuffix(const GSString& name, GSFormulaSuffixCallback callback, void* userValue);

    // Compiles a text: 0, or 1 for a syntax error or when the program cannot be stored (the
    // instructions before the error stay).
    // Resets the flags and the variables.
    [[nodiscard]] GSStatus Parse(const GSString& text);
    // Sets the variable of a lowercase letter; other characters are ignored.
    void SetVariable(char letter, double value);
    double GetVariable(char letter) const;
    // Runs the program on an empty stack and answers the top of the stack (0 when it is empty).
    // A result that is not a finite number answers 0.
    double Execute();
    // The same with a status: 1 when the result is not a finite number or the stack could not
    // grow during the run (result 0 then).
    [[nodiscard]] GSStatus Execute(double& result);

    // The stack operations for suffix callbacks: Pop answers 0 on an empty stack; a value Push
    // cannot store makes the run fail.
    double Pop();
    void Push(double value);

    std::uint32_t GetFlags() const { return m_flags; }
    // The text as parsed (without spaces).
    const GSString& GetText() const { return m_text; }
    std::int64_t GetInstructionCount() const { return m_program.Count(); }

    // ---- operations of the instructions -------------------------------------------------------

    void PushVariable(const GSFormulaExec& instruction);
    void PushValue(const GSFormulaExec& instruction);
    void Add(const GSFormulaExec& instruction);
    void Subtract(const GSFormulaExec& instruction);
    void And(const GSFormulaExec& instruction);
    void Or(const GSFormulaExec& instruction);
    void Multiply(const GSFormulaExec& instruction);
    void Divide(const GSFormulaExec& instruction);
    void GreaterOrEqual(const GSFormulaExec& instruction);
    void Greater(const GSFormulaExec& instruction);
    void LessOrEqual(const GSFormulaExec& instruction);
    void Less(const GSFormulaExec& instruction);
    void Equal(const GSFormulaExec& instruction);
    void Power(const GSFormulaExec& instruction);
    void Negate(const GSFormulaExec& instruction);
    void Sine(const GSFormulaExec& instruction);
    void Cosine(const GSFormulaExec& instruction);
    void Tangent(const GSFormulaExec& instruction);
    void SquareRoot(const GSFormulaExec& instruction);
    void Minimum(const GSFormulaExec& instruction);
    void Maximum(const GSFormulaExec& instruction);
    void If(const GSFormulaExec& instruction);
    void Round(const GSFormulaExec& instruction);
    void Floor(const GSFormulaExec& instruction);
    void Ceil(const GSFormulaExec& instruction);
    void Absolute(const GSFormulaExec& instruction);

private:
    // The grammar levels: each answers 0 or 1 and moves the position past what it took.
    [[nodiscard]] GSStatus ParseExpression(std::int64_t& position);
    [[nodiscard]] GSStatus ParseTerm(std::int64_t& position);
    [[nodiscard]] GSStatus ParsePower(std::int64_t& position);
    [[nodiscard]] GSStatus ParseFactor(std::int64_t& position);
    [[nodiscard]] GSStatus ParsePrimary(std::int64_t& position);

    // True when the text at the position starts with the name (ignoring case or not).
    bool TextStartsWith(std::int64_t position, const GSString& name, bool ignoreCase) const;
    // Appends an instruction; 0, or 1 when it could not be stored.
    [[nodiscard]] GSStatus Emit(GSFormulaExec::Operation operation, std::int32_t integerOperand = 0,
                                double value = 0.0);

    GSString m_text;
    double m_variables[26] = {};
    GSDynaArray<GSFormulaExec> m_program;
    GSDynaArray<double> m_stack;
    // Set when Push could not store a value during the current run.
    bool m_pushFailed = false;
    std::uint32_t m_flags = 0;
    GSFixArray<GSString, 8> m_constantNames;
    GSFixArray<double, 8> m_constantValues;
    GSFixArray<GSString, 8> m_suffixNames;
    GSFixArray<void*, 8> m_suffixUserValues;
    GSFixArray<GSFormulaSuffixCallback, 8> m_suffixCallbacks;
    // Nesting depth of the parse in progress.
    std::int32_t m_depth = 0;
};
