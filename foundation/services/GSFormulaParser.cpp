// Formula parsing and the stack machine that runs the compiled formula.

#include "foundation/services/GSFormulaParser.h"

#include <cmath>
#include <cstring>

namespace {

// Built-in constants; the table ends with an empty name.
struct BuiltInConstant
{
    // The lookup goes through a text compare that ignores ASCII case, so "PI" in a formula finds
    // this entry too.
    const char* name;
    double value;
};
constexpr BuiltInConstant kBuiltInConstants[] = {
    {"pi", 3.141592653589793},
    {"", 0.0},
};

// Functions: name (matched with case, first in table order), argument range, operation.
struct FunctionEntry
{
    // Must be followed directly by "(" in the formula. A text that starts with a function name but
    // lacks the bracket fails the parse; it is not read again as a constant or variable.
    const char* name;
    std::int32_t minimumArguments;
    // Inclusive, like the minimum. Both are compared with the number of arguments separated by
    // ";".
    std::int32_t maximumArguments;
    // Receives the actual argument count in integerOperand, which Minimum and Maximum need to know
    // how many values to pop.
    GSFormulaExec::Operation operation;
};
const FunctionEntry kFunctions[] = {
    {"sin", 1, 1, &GSFormulaParser::Sine},       {"cos", 1, 1, &GSFormulaParser::Cosine},
    {"tan", 1, 1, &GSFormulaParser::Tangent},    {"sqrt", 1, 1, &GSFormulaParser::SquareRoot},
    {"min", 2, 1000, &GSFormulaParser::Minimum}, {"max", 2, 1000, &GSFormulaParser::Maximum},
    {"if", 3, 3, &GSFormulaParser::If},          {"round", 1, 1, &GSFormulaParser::Round},
    {"floor", 1, 1, &GSFormulaParser::Floor},    {"ceil", 1, 1, &GSFormulaParser::Ceil},
    {"abs", 1, 1, &GSFormulaParser::Absolute},
};

// Operators of the second level, tried in this order (">=" before ">").
struct OperatorEntry
{
    const char* name;
    // Byte length of the name, given to memcmp and added to the position after a match, so it must
    // agree with the string beside it.
    std::int64_t length;
    GSFormulaExec::Operation operation;
};
const OperatorEntry kProductOperators[] = {
    {"*", 1, &GSFormulaParser::Multiply},        {"/", 1, &GSFormulaParser::Divide},
    {">=", 2, &GSFormulaParser::GreaterOrEqual}, {">", 1, &GSFormulaParser::Greater},
    {"<=", 2, &GSFormulaParser::LessOrEqual},    {"<", 1, &GSFormulaParser::Less},
    {"=", 1, &GSFormulaParser::Equal},
};

// Doubles of this magnitude have no fraction; rounding leaves them as they are.
constexpr double kNoFractionMagnitude = 9223372036854775808.0; // 2^63

// Folds A-Z only. Other bytes, including those of multi-byte UTF-8 characters, are compared
// exactly, so accented capitals and small letters stay different.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLowerLetter(unsigned c)
{
    return c >= 'a' && c <= 'z';
}

// Counts the nesting of the parse in progress while it lives.
class NestingLevel
{
public:
    // Holds a reference to the parser's counter, so the destructor takes the level back on every
    // return path, early error returns included.
    explicit NestingLevel(std::int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~NestingLevel() { --m_depth; }
    // A copy would lower the counter a second time when it is destroyed.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    // Exactly kMaxNesting levels are still allowed; the next one is refused. This bounds the
    // recursion of the parser on input such as a long run of "(".
    bool IsTooDeep() const { return m_depth > GSFormulaParser::kMaxNesting; }

private:
    std::int32_t& m_depth;
};

} // namespace

GSFormulaParser::GSFormulaParser() : m_program(32), m_stack(32)
{
    // The entries pass through AddConstant, so the built-in names obey the same ordering as names
    // added later.
    for (const BuiltInConstant* c = kBuiltInConstants; c->name[0] != '\0'; ++c)
        AddConstant(GSString(c->name), c->value);
}

// ---- constants and suffixes -----------------------------------------------------------------------

void GSFormulaParser::AddConstant(const GSString& name, double value)
{
    // Before the first constant whose name is a proper prefix of the new one, so that matching,
    // which takes the first name the text starts with, finds the longest name.
    GSString scratch;
    const GSString& newName = name;
    std::int64_t newLength = newName.Length();
    std::int64_t index = m_constantNames.Count();
    for (std::int64_t i = 0; i < m_constantNames.Count(); ++i) {
        const GSString& existing = newName.ConvertedIfNeeded(m_constantNames[i], scratch);
        std::int64_t length = existing.Length();
        // Only a strictly shorter name can be a proper prefix. Equal names are passed over here,
        // which is what puts a duplicate behind the first.
        if (length >= newLength)
            continue;
        const char* a = existing.CString();
        const char* b = newName.CString();
        bool prefix = true;
        for (std::int64_t k = 0; k < length && prefix; ++k)
            prefix = FoldAscii(a[k]) == FoldAscii(b[k]);
        if (prefix) {
            index = i;
            break;
        }
    }
    if (m_constantNames.InsertAt(index, name) != 0)
        return;
    // Names and values are parallel arrays joined by index. If the value cannot be stored, the
    // name is taken out again, or all later names would pair with the wrong values.
    if (m_constantValues.InsertAt(index, value) != 0)
        m_constantNames.RemoveAt(index);
}

void GSFormulaParser::AddConstants(const GSDynaArray<GSFormulaConstant>& constants)
{
    // The order within the list matters only for equal names, where the earlier one wins.
    for (const GSFormulaConstant& constant : constants)
        AddConstant(constant);
}

// Name, user value and callback share one index across three arrays, so a failed append undoes the
// ones before it. Suffixes are not sorted as constants are: they are tried in the order added, so
// where one name begins another, the longer one has to be added first.
void GSFormulaParser::AddSuffix(const GSString& name, GSFormulaSuffixCallback callback, void* userValue)
{
    if (m_suffixNames.Append(name) != 0)
        return;
    if (m_suffixUserValues.Append(userValue) != 0) {
        m_suffixNames.RemoveAt(m_suffixNames.Count() - 1);
        return;
    }
    if (m_suffixCallbacks.Append(callback) != 0) {
        m_suffixNames.RemoveAt(m_suffixNames.Count() - 1);
        m_suffixUserValues.RemoveAt(m_suffixUserValues.Count() - 1);
    }
}

// ---- parsing --------------------------------------------------------------------------------------

GSStatus GSFormulaParser::Parse(const GSString& text)
{
    m_program.RemoveAll();
    m_stack.RemoveAll();
    m_flags = 0;
    m_depth = 0;
    m_text = text;
    if (m_text.ReplaceByte(' ', 0) != 0)
        return 1;
    // Names are compared byte for byte, so 8-bit text meets them in UTF-8.
    if (m_text.Encoding() != GSString::kUTF8 && m_text.HasNonAsciiBytes() &&
        m_text.ConvertEncoding(GSString::kUTF8) != 0)
        return 1;
    if (m_text.Length() == 0)
        return 1;
    // Variables return to 0 with each parse that gets this far, so SetVariable has to be called
    // after Parse and before Execute.
    for (double& variable : m_variables)
        variable = 0.0;
    std::int64_t position = 0;
    return ParseExpression(position);
}

bool GSFormulaParser::TextStartsWith(std::int64_t position, const GSString& name, bool ignoreCase) const
{
    GSString scratch;
    const GSString& converted = m_text.ConvertedIfNeeded(name, scratch);
    std::int64_t length = converted.Length();
    // An empty name never matches; otherwise an empty suffix or constant would match at every
    // position without consuming anything. The length test also keeps the loop below inside the
    // text.
    if (length == 0 || position < 0 || length > m_text.Length() - position)
        return false;
    const char* text = m_text.CString() + position;
    const char* bytes = converted.CString();
    for (std::int64_t i = 0; i < length; ++i) {
        char a = text[i];
        char b = bytes[i];
        if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b)
            return false;
    }
    return true;
}

// Appends one instruction to the program. Callers emit an operation only after its operands have
// been parsed, which is what makes the stack order right at run time.
GSStatus GSFormulaParser::Emit(GSFormulaExec::Operation operation, std::int32_t integerOperand, double value)
{
    GSFormulaExec instruction;
    instruction.operation = operation;
    instruction.integerOperand = integerOperand;
    instruction.doubleOperand = value;
    return m_program.Append(instruction);
}

// Loosest level: "+", "-", "&" and "|" rank equally and group from the left. "10-4+1" is 7, and
// "1|0&0" is (1|0)&0, which gives 0.
GSStatus GSFormulaParser::ParseExpression(std::int64_t& position)
{
    NestingLevel level(m_depth);
    if (level.IsTooDeep())
        return 1;
    if (GSStatus result = ParseTerm(position))
        return result;
    for (;;) {
        GSFormulaExec::Operation operation = nullptr;
        switch (m_text.ByteAt(position)) {
        case '+':
            operation = &GSFormulaParser::Add;
            break;
        case '-':
            operation = &GSFormulaParser::Subtract;
            break;
        case '&':
            operation = &GSFormulaParser::And;
            break;
        case '|':
            operation = &GSFormulaParser::Or;
            break;
        default:
            // Any other byte ends the expression without an error. The caller decides whether it
            // fits, for example ")" after a bracket or ";" between arguments.
            return 0;
        }
        ++position;
        if (GSStatus result = ParseTerm(position))
            return result;
        if (Emit(operation) != 0)
            return 1;
        // The flags gather which kinds of construct the formula contains; each is set only once
        // its instruction is stored.
        m_flags |= kUsedSumOperator;
    }
}

// Comparisons rank with "*" and "/", above "+". So "1+4>2" is 1+(4>2), which gives 2, while
// "(1+4)>2" gives 1. Operators of this level group from the left.
GSStatus GSFormulaParser::ParseTerm(std::int64_t& position)
{
    if (GSStatus result = ParsePower(position))
        return result;
    for (;;) {
        const OperatorEntry* found = nullptr;
        for (const OperatorEntry& entry : kProductOperators) {
            if (entry.length <= m_text.Length() - position &&
                std::memcmp(m_text.CString() + position, entry.name,
                            static_cast<std::size_t>(entry.length)) == 0) {
                found = &entry;
                break;
            }
        }
        if (!found)
            return 0;
        position += found->length;
        if (GSStatus result = ParsePower(position))
            return result;
        if (Emit(found->operation) != 0)
            return 1;
        m_flags |= kUsedProductOperator;
    }
}

// With the exponent parsed by a further call, "2^3^2" is 2^(3^2) = 512. The sign belongs to the
// factor below, so "-2^2" is (-2)^2 = 4.
GSStatus GSFormulaParser::ParsePower(std::int64_t& position)
{
    if (GSStatus result = ParseFactor(position))
        return result;
    if (position < m_text.Length() && m_text.ByteAt(position) == '^') {
        ++position;
        // The exponent is a power again, so "^" groups from the right.
        NestingLevel level(m_depth);
        // A chain of "^" recurses without passing through ParseExpression, so it has to count its
        // own levels.
        if (level.IsTooDeep())
            return 1;
        if (GSStatus result = ParsePower(position))
            return result;
        if (Emit(&GSFormulaParser::Power) != 0)
            return 1;
    }
    return 0;
}

GSStatus GSFormulaParser::ParseFactor(std::int64_t& position)
{
    bool negative = false;
    unsigned sign = position < m_text.Length() ? m_text.ByteAt(position) : 0;
    // One sign at most is taken, and it may follow an operator: "2--3" is 2-(-3) = 5. In "--3" the
    // second sign reaches ParsePrimary, which rejects it.
    if (sign == '-' || sign == '+') {
        negative = sign == '-';
        ++position;
    }
    if (position < m_text.Length() && m_text.ByteAt(position) == '(') {
        ++position;
        if (GSStatus result = ParseExpression(position))
            return result;
        if (position >= m_text.Length() || m_text.ByteAt(position) != ')')
            return 1;
        ++position;
    } else if (GSStatus result = ParsePrimary(position)) {
        return result;
    }
    // Emitted before the suffix, so in a negative number with a suffix the callback finds the
    // negated value on the stack.
    if (negative && Emit(&GSFormulaParser::Negate) != 0)
        return 1;
    // One unit suffix, applied to the signed operand.
    for (std::int64_t i = 0; i < m_suffixNames.Count(); ++i) {
        if (TextStartsWith(position, m_suffixNames[i], true)) {
            GSString scratch;
            // The step is the length of the name in the encoding of the text, since the same name
            // can take a different number of bytes in another encoding.
            position += m_text.ConvertedIfNeeded(m_suffixNames[i], scratch).Length();
            GSFormulaExec instruction;
            // No operation is set here; Execute calls the callback only for an instruction without
            // one.
            instruction.suffixCallback = m_suffixCallbacks[i];
            instruction.userValue = m_suffixUserValues[i];
            if (m_program.Append(instruction) != 0)
                return 1;
            m_flags |= kAppliedSuffix;
            break;
        }
    }
    return 0;
}

// Tries functions, then constants, then single-letter variables, then numbers. The order matters:
// a constant whose name starts with a letter is found before the variable of that letter, so "pi"
// is not read as variable "p".
GSStatus GSFormulaParser::ParsePrimary(std::int64_t& position)
{
    std::int64_t length = m_text.Length();
    for (const FunctionEntry& function : kFunctions) {
        GSString name(function.name);
        if (!TextStartsWith(position, name, false))
            continue;
        position += name.Length();
        if (position >= length || m_text.ByteAt(position) != '(')
            return 1;
        ++position;
        std::int32_t count = 0;
        GSStatus result = 0;
        for (;;) {
            // Each argument is a full expression whose code leaves one value on the stack, so the
            // arguments lie there in written order with the last on top.
            result = ParseExpression(position);
            ++count;
            if (result != 0 || position >= length || m_text.ByteAt(position) != ';')
                break;
            ++position;
            if (count > function.maximumArguments)
                return 1; // stop reading a list that is already too long
        }
        if (count < function.minimumArguments || count > function.maximumArguments)
            return 1;
        if (result != 0)
            return result;
        if (position >= length || m_text.ByteAt(position) != ')')
            return 1;
        ++position;
        // The count tells the operation how many stacked values belong to this call.
        if (Emit(function.operation, count) != 0)
            return 1;
        m_flags |= kCalledFunction;
        return 0;
    }
    for (std::int64_t i = 0; i < m_constantNames.Count(); ++i) {
        if (TextStartsWith(position, m_constantNames[i], true)) {
            GSString scratch;
            position += m_text.ConvertedIfNeeded(m_constantNames[i], scratch).Length();
            // The value is copied into the instruction, so a constant added later does not affect
            // a formula already parsed.
            if (Emit(&GSFormulaParser::PushValue, 0, m_constantValues[i]) != 0)
                return 1;
            m_flags |= kReadConstant;
            return 0;
        }
    }
    unsigned c = position < length ? m_text.ByteAt(position) : 0;
    // Only a-z name variables; the letter is stored as an index from 0 to 25. A capital letter is
    // accepted only as part of a constant name.
    if (IsLowerLetter(c)) {
        if (Emit(&GSFormulaParser::PushVariable, static_cast<std::int32_t>(c - 'a')) != 0)
            return 1;
        ++position;
        m_flags |= kReadVariable;
        return 0;
    }
    if (!m_text.IsDigitAt(position) && !m_text.IsDecimalSeparatorAt(position))
        return 1;
    // The number reader also takes an exponent, but the parse goes on after the digits and one
    // decimal separator only.
    double value = m_text.ParseDouble(position, true);
    while (m_text.IsDigitAt(position))
        ++position;
    if (m_text.IsDecimalSeparatorAt(position)) {
        ++position;
        while (m_text.IsDigitAt(position))
            ++position;
    }
    return Emit(&GSFormulaParser::PushValue, 0, value);
}

// ---- execution ------------------------------------------------------------------------------------

void GSFormulaParser::SetVariable(char letter, double value)
{
    // Any other character is ignored, and GetVariable answers 0 for it.
    if (letter >= 'a' && letter <= 'z')
        m_variables[letter - 'a'] = value;
}

double GSFormulaParser::GetVariable(char letter) const
{
    return (letter >= 'a' && letter <= 'z') ? m_variables[letter - 'a'] : 0.0;
}

// Runs the program once over an emptied stack; the answer is the value left on top. Variables are
// not reset here, so one parsed formula can be run repeatedly with different variable values.
GSStatus GSFormulaParser::Execute(double& result)
{
    m_stack.RemoveAll();
    m_pushFailed = false;
    // The program is not changed while it runs; a local handle shares its block.
    GSDynaArray<GSFormulaExec> program = m_program;
    for (const GSFormulaExec& instruction : program) {
        // An instruction is either a built-in operation or a suffix callback. The callback gets
        // the parser itself.
        if (instruction.operation)
            (this->*instruction.operation)(instruction);
        else if (instruction.suffixCallback)
            instruction.suffixCallback(instruction, *this);
    }
    result = m_stack.Count() > 0 ? m_stack[m_stack.Count() - 1] : 0.0;
    // After a failed push later operations would take the wrong operands, so the whole run counts
    // as failed. Only the final value is tested for infinity or NaN: one that arises in the branch
    // "if" does not choose does no harm.
    if (m_pushFailed || !std::isfinite(result)) {
        result = 0.0;
        return 1;
    }
    return 0;
}

double GSFormulaParser::Execute()
{
    double result = 0.0;
    // The status adds nothing here: a failed run already answers 0.
    (void)Execute(result);
    return result;
}

double GSFormulaParser::Pop()
{
    std::int64_t count = m_stack.Count();
    // An empty stack yields 0 instead of an error.
    if (count == 0)
        return 0.0;
    double value = m_stack[count - 1];
    m_stack.RemoveRange(count - 1, 1);
    return value;
}

void GSFormulaParser::Push(double value)
{
    // Operations return nothing, so the failure is remembered in a member that Execute checks at
    // the end.
    if (m_stack.Append(value) != 0)
        m_pushFailed = true;
}

// ---- operations -----------------------------------------------------------------------------------
// Operators pop the right operand first.

void GSFormulaParser::PushVariable(const GSFormulaExec& instruction)
{
    std::int32_t index = instruction.integerOperand;
    Push(index >= 0 && index < 26 ? m_variables[index] : 0.0);
}

void GSFormulaParser::PushValue(const GSFormulaExec& instruction)
{
    Push(instruction.doubleOperand);
}

void GSFormulaParser::Add(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left + right);
}

void GSFormulaParser::Subtract(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left - right);
}

void GSFormulaParser::And(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    // Truth means greater than zero, here as in Or and If: -1 counts as false. The result is
    // exactly 1 or 0, so it can be used in arithmetic.
    Push(left > 0.0 && right > 0.0 ? 1.0 : 0.0);
}

void GSFormulaParser::Or(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left > 0.0 || right > 0.0 ? 1.0 : 0.0);
}

void GSFormulaParser::Multiply(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left * right);
}

void GSFormulaParser::Divide(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    // A divisor near zero (or not a number) divides by 1.
    if (!(std::fabs(right) >= 1e-5))
        right = 1.0;
    // "6/0" therefore gives 6, and a divisor of exactly 1e-5 still divides normally.
    Push(left / right);
}

void GSFormulaParser::GreaterOrEqual(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left >= right ? 1.0 : 0.0);
}

void GSFormulaParser::Greater(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left > right ? 1.0 : 0.0);
}

void GSFormulaParser::LessOrEqual(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left <= right ? 1.0 : 0.0);
}

void GSFormulaParser::Less(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    Push(left < right ? 1.0 : 0.0);
}

void GSFormulaParser::Equal(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    // Exact comparison without a tolerance: "(0.1+0.2)=0.3" gives 0, because the two doubles
    // differ in their last bits.
    Push(left == right ? 1.0 : 0.0);
}

void GSFormulaParser::Power(const GSFormulaExec&)
{
    double right = Pop();
    double left = Pop();
    // A negative base with a fractional exponent gives NaN, as in "(-8)^0.5"; if that reaches the
    // final result, Execute reports failure.
    Push(std::pow(left, right));
}

void GSFormulaParser::Negate(const GSFormulaExec&)
{
    Push(-Pop());
}

void GSFormulaParser::Sine(const GSFormulaExec&)
{
    Push(std::sin(Pop()));
}

void GSFormulaParser::Cosine(const GSFormulaExec&)
{
    Push(std::cos(Pop()));
}

void GSFormulaParser::Tangent(const GSFormulaExec&)
{
    Push(std::tan(Pop()));
}

void GSFormulaParser::SquareRoot(const GSFormulaExec&)
{
    double value = Pop();
    // Zero, negative values and NaN all give 0, so a negative argument does not make the run fail.
    Push(value > 0.0 ? std::sqrt(value) : 0.0);
}

void GSFormulaParser::Minimum(const GSFormulaExec& instruction)
{
    double result = Pop();
    // The first value is already popped, so the loop starts at 1. For "min(4;2;7)" the operand is
    // 3: 7 is popped first, then 2 replaces it, and 4 changes nothing.
    for (std::int32_t i = 1; i < instruction.integerOperand; ++i) {
        double value = Pop();
        if (value < result)
            result = value;
    }
    Push(result);
}

void GSFormulaParser::Maximum(const GSFormulaExec& instruction)
{
    double result = Pop();
    // Pops integerOperand values in all, as Minimum does, so that the operands of an enclosing
    // operation stay on the stack.
    for (std::int32_t i = 1; i < instruction.integerOperand; ++i) {
        double value = Pop();
        if (value > result)
            result = value;
    }
    Push(result);
}

void GSFormulaParser::If(const GSFormulaExec&)
{
    // The arguments come off in reverse order. Both branches have already been computed by now,
    // including any suffix callbacks in them; only the choice is made here.
    double otherwise = Pop();
    double then = Pop();
    double condition = Pop();
    Push(condition > 0.0 ? then : otherwise);
}

void GSFormulaParser::Round(const GSFormulaExec&)
{
    double value = Pop();
    // Halves go up, towards positive infinity: 2.5 becomes 3, and -2.5 becomes floor(-2.0) = -2.
    Push(std::fabs(value) >= kNoFractionMagnitude ? value : std::floor(value + 0.5));
}

void GSFormulaParser::Floor(const GSFormulaExec&)
{
    double value = Pop();
    // Rounds towards negative infinity, so -1.2 becomes -2.
    Push(std::fabs(value) >= kNoFractionMagnitude ? value : std::floor(value));
}

void GSFormulaParser::Ceil(const GSFormulaExec&)
{
    double value = Pop();
    // Rounds towards positive infinity, so -1.2 becomes -1.
    Push(std::fabs(value) >= kNoFractionMagnitude ? value : std::ceil(value));
}

void GSFormulaParser::Absolute(const GSFormulaExec&)
{
    Push(std::fabs(Pop()));
}
