/*
 * Expands the "#" directives of a demonstration script into ordinary command lines, held in a
 * queue that the player drains with Pop. Expand inspects one script line, resets a per-directive
 * character budget, and hands single-line directives to ExpandLine and "#DOFOR"/"#DOEACH" blocks
 * to ExpandBlock. Every generated line goes through Push, which stops queueing once the budget
 * would be exceeded and marks an overflow. Expand then turns that overflow into an error and
 * empties the queue.
 */
#include "demo/script/QpDemoLanguage.h"

#include "demo/script/QpDemoScriptParams.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes the next token (a run of non-blanks) from `text` at `pos`, skipping the blanks around it.
QString TakeToken(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const qsizetype start = pos;
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    QString token = text.mid(start, pos - start);
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return token;
}

QStringList Tokens(const QString& text)
{
    QStringList tokens;
    qsizetype pos = 0;
    while (pos < text.size()) {
        QString token = TakeToken(text, pos);
        if (!token.isEmpty())
            tokens.append(token);
    }
    return tokens;
}

QString FirstWord(const QString& line)
{
    qsizetype pos = 0;
    return TakeToken(line, pos).toUpper();
}

// Every occurrence of `placeholder` (any letter case) replaced in one pass: inserted text is never
// searched again, so an item that holds the placeholder itself cannot make the line grow without end.
QString ReplacePlaceholder(const QString& line, const QString& placeholder, const QString& value)
{
    QString result;
    qsizetype from = 0;
    // Example: line "A #EACH B", value "x#EACHx" gives "A x#EACHx B"; the search resumes after the
    // match in the original line, so the inserted copy is never matched.
    for (qsizetype at; (at = line.indexOf(placeholder, from, Qt::CaseInsensitive)) >= 0;
         from = at + placeholder.size()) {
        result.append(QStringView(line).mid(from, at - from));
        result.append(value);
    }
    result.append(QStringView(line).mid(from));
    return result;
}

// An integer range from its tokens; values and count in 64 bits, so no bound can make it wrap.
struct TRange
{
    std::int64_t From = 0;
    std::int64_t Step = 1;
    std::int64_t Count = 0;
};

std::optional<std::int64_t> Integer32(const QString& token)
{
    const std::optional<std::int64_t> value = DemoDecimalInteger(token);
    // Bounds are first limited to 32-bit values, so the 64-bit distance and count below cannot
    // overflow.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

std::optional<TRange> ParseRange(const QString& fromToken, const QString& toToken, const QString& stepToken)
{
    const std::optional<std::int64_t> from = Integer32(fromToken);
    const std::optional<std::int64_t> to = Integer32(toToken);
    const std::optional<std::int64_t> step =
        stepToken.isEmpty() ? std::optional<std::int64_t>(1) : Integer32(stepToken);
    // A zero step is refused; an absent step means 1.
    if (!from || !to || !step || *step == 0)
        return std::nullopt;
    // Only the step's size counts; its sign comes from whether the range runs up or down. Example:
    // 10 to 1 step 3 gives step -3 and count 9/3+1 = 4, so 10, 7, 4, 1; 1 to 10 step 4 gives count
    // 3, so 1, 5, 9, stopping short of 10.
    const std::int64_t magnitude = *step < 0 ? -*step : *step;
    const std::int64_t distance = *to < *from ? *from - *to : *to - *from;
    return TRange{*from, *to < *from ? -magnitude : magnitude, distance / magnitude + 1};
}

const QString kPause = QStringLiteral("Pause 0.5");

} // namespace

void TQpDemoLanguage::Clear()
{
    m_queue.clear();
    m_error.clear();
}

QString TQpDemoLanguage::Pop()
{
    // Returns an empty string when nothing is queued.
    if (m_queue.empty())
        return QString();
    QString line = std::move(m_queue.front());
    m_queue.pop_front();
    return line;
}

bool TQpDemoLanguage::Fail(const QString& text)
{
    // Returns true so a handler can write `return Fail(...)`: the line still counts as a
    // directive, with nothing queued.
    m_queue.clear();
    m_error = text;
    return true;
}

void TQpDemoLanguage::Push(const QString& line)
{
    // Once a line does not fit, the flag stays set for the rest of this directive, so later,
    // shorter lines are not queued either.
    if (m_overflow || line.size() > m_budget) {
        m_overflow = true;
        return;
    }
    m_budget -= line.size();
    m_queue.push_back(line);
}

void TQpDemoLanguage::PushTo(const QString& target)
{
    Push(kPause);
    Push(QStringLiteral("MouseCurvedMove ") + target);
    Push(kPause);
}

void TQpDemoLanguage::PushMessages(const QString& rest)
{
    for (const QString& message : Tokens(rest)) {
        Push(QStringLiteral("Message ") + message);
        Push(kPause);
    }
}

bool TQpDemoLanguage::Expand(const QStringList& lines, int index)
{
    // The continuation and error are reset before the index is checked, so a non-directive or
    // out-of-range index also leaves them reset.
    m_continuation = index;
    m_error.clear();
    if (index < 0 || index >= lines.size())
        return false;
    const QString& line = lines[index];
    qsizetype pos = 0;
    const QString word = TakeToken(line, pos).toUpper();
    const QString rest = line.mid(pos);
    // Each directive gets a fresh character budget; lines still queued from earlier are not
    // cleared here.
    m_budget = kMaxGeneratedChars;
    m_overflow = false;
    const bool directive = word == QLatin1String("#DOFOR") || word == QLatin1String("#DOEACH")
                               ? ExpandBlock(word, rest, lines, index)
                               : ExpandLine(word, rest);
    // Overflow overrides whatever the handler queued: Fail empties the queue and sets the error.
    if (m_overflow)
        Fail(DemoTooManyLines());
    return directive;
}

bool TQpDemoLanguage::ExpandLine(const QString& word, const QString& rest)
{
    qsizetype pos = 0;
    if (word == QLatin1String("#TO") || word == QLatin1String("#TOIMAGE") ||
        word == QLatin1String("#START")) {
        const QString target = TakeToken(rest, pos);
        if (word == QLatin1String("#START")) {
            // "#START" first sets the speed and puts the pointer at the image origin before the
            // usual move.
            Push(QStringLiteral("MouseSpeed 5"));
            Push(QStringLiteral("MouseTo Image, 0, 0"));
        }
        // "#TOIMAGE" and "#START" take the target as image coordinates; "#TO" passes it on
        // unchanged.
        PushTo(word == QLatin1String("#TO") ? target : QStringLiteral("Image, ") + target);
        // Each remaining token becomes a Message line followed by a pause.
        PushMessages(rest.mid(pos));
        return true;
    }
    if (word == QLatin1String("#FINISH")) {
        for (const char* text : {"MouseSpeed 5", "MouseCurvedMove OriginalImageButton", "MouseDown",
                                 "Message &392", "MouseUp", "Message &393"})
            Push(QString::fromLatin1(text));
        for (int i = 0; i < 3; ++i) {
            Push(QStringLiteral("MouseDown"));
            Push(kPause);
            Push(QStringLiteral("MouseUp"));
            Push(kPause);
        }
        return true;
    }
    if (word == QLatin1String("#USE") || word == QLatin1String("#SET")) {
        const QString control = TakeToken(rest, pos);
        // For "#USE" the token after the control is already the message; for "#SET" it is the
        // value, and the message follows it.
        const QString value = word == QLatin1String("#SET") ? TakeToken(rest, pos) : QString();
        const QString message = TakeToken(rest, pos);
        PushTo(control);
        if (!message.isEmpty()) {
            Push(QStringLiteral("Message ") + message);
            Push(kPause);
        }
        // Tokens after the message become further messages once the control has been used.
        Push(word == QLatin1String("#SET") ? control + QLatin1Char(' ') + value : control);
        Push(kPause);
        PushMessages(rest.mid(pos));
        return true;
    }
    if (word == QLatin1String("#FOR")) {
        const QString pause = TakeToken(rest, pos);
        const QString command = TakeToken(rest, pos);
        const QString from = TakeToken(rest, pos);
        const QString to = TakeToken(rest, pos);
        const std::optional<TRange> range = ParseRange(from, to, TakeToken(rest, pos));
        if (!range)
            return Fail(kDemoInvalidArguments);
        // Each value queues two lines, so half of kMaxGeneratedLines is the largest count allowed.
        if (range->Count > kMaxGeneratedLines / 2)
            return Fail(DemoTooManyLines());
        // The loop stops at the first overflow instead of running the whole range.
        for (std::int64_t i = 0, v = range->From; i < range->Count && !m_overflow; ++i, v += range->Step) {
            Push(QStringLiteral("Pause ") + pause);
            Push(command + QLatin1Char(' ') + QString::number(v));
        }
        return true;
    }
    if (word == QLatin1String("#EACH")) {
        const QString pause = TakeToken(rest, pos);
        QString command = TakeToken(rest, pos);
        const QString upper = command.toUpper();
        // Compared in any letter case; moves get " Image," appended so each item is read as an
        // image coordinate.
        if (upper == QLatin1String("MOUSEMOVE") || upper == QLatin1String("MOUSECURVEDMOVE"))
            command += QStringLiteral(" Image,");
        for (const QString& item : Tokens(rest.mid(pos))) {
            if (m_overflow)
                break;
            Push(QStringLiteral("Pause ") + pause);
            Push(command + QLatin1Char(' ') + item);
        }
        return true;
    }
    return false;
}

bool TQpDemoLanguage::ExpandBlock(const QString& word, const QString& rest, const QStringList& lines,
                                  int index)
{
    // The body runs to the first "#OD"; blocks do not nest. Without one the rest of the script is the
    // body, and only its first value is played.
    QStringList body;
    int end = index + 1;
    while (end < lines.size() && FirstWord(lines[end]) != QLatin1String("#OD"))
        body.append(lines[end++]);
    const bool closed = end < lines.size();

    QStringList values;
    QString placeholder;
    if (word == QLatin1String("#DOFOR")) {
        qsizetype pos = 0;
        const QString from = TakeToken(rest, pos);
        const QString to = TakeToken(rest, pos);
        const std::optional<TRange> range = ParseRange(from, to, TakeToken(rest, pos));
        if (!range)
            return Fail(kDemoInvalidArguments);
        const std::int64_t count = closed ? range->Count : 1;
        // The product of values and body lines is checked as a division, so it cannot overflow; an
        // empty body queues nothing.
        if (!body.isEmpty() && count > kMaxGeneratedLines / body.size())
            return Fail(DemoTooManyLines());
        if (!body.isEmpty())
            for (std::int64_t i = 0, v = range->From; i < count; ++i, v += range->Step)
                values.append(QString::number(v));
        placeholder = QStringLiteral("#FOR");
    } else {
        values = Tokens(rest);
        if (!closed && values.size() > 1)
            values.resize(1);
        if (!body.isEmpty() && values.size() > kMaxGeneratedLines / body.size())
            return Fail(DemoTooManyLines());
        placeholder = QStringLiteral("#EACH");
    }
    for (const QString& value : values) {
        for (const QString& line : body) {
            // Measured before it is built: one line with many placeholders could be huge by itself.
            const long long count = line.count(placeholder, Qt::CaseInsensitive);
            // Example: a 13-character body line holding "#FOR" twice, with value "123", needs 13 +
            // 2 × (3 − 4) = 11 characters.
            if (line.size() + count * (value.size() - placeholder.size()) > m_budget) {
                m_overflow = true;
                // Expand sees the overflow and reports the error; the continuation stays at the
                // directive line.
                return true;
            }
            Push(ReplacePlaceholder(line, placeholder, value));
        }
    }
    // Resuming at the "#OD" line skips the body, which is already queued; for an unclosed block,
    // end equals the line count.
    m_continuation = end;
    return true;
}
