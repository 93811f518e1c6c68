/*
 * Rewrites the tokens of a T-SQL batch into SQLite SQL. splitBatch first cuts the token stream
 * into statement spans, using top-level semicolons and statement-opening keywords.
 * translateStatement then runs a one-shot Rewriter over each span. Its translateRange walks the
 * tokens, tracks parenthesis depth, turns TOP into LIMIT and records the outermost select-list
 * items and FROM position in the Translation. The Rewriter hands single tokens to translateToken,
 * which maps literals, @@ variables, operators, dotted names, CAST and CONVERT using lookups from
 * the TranslateContext; CAST and CONVERT re-enter translateRange for their inner expression.
 */
#include "standin/engine/Translator.h"

#include "standin/engine/SqlError.h"
#include "standin/engine/Text.h"

#include <set>

namespace standin::engine {
namespace {

// Keywords that can open a statement; splitBatch ends the current statement when it meets one at
// depth 0, apart from the exceptions it lists.
const std::set<std::string> kStarters = {
    "SELECT", "INSERT",  "UPDATE",   "DELETE",    "USE",    "SET",    "PRINT",   "WAITFOR",
    "BEGIN",  "COMMIT",  "ROLLBACK", "SAVE",      "CREATE", "DROP",   "ALTER",   "TRUNCATE",
    "EXEC",   "EXECUTE", "DECLARE",  "IF",        "WHILE",  "RETURN", "GO",      "END",
    "GRANT",  "REVOKE",  "DBCC",     "RAISERROR", "DENY",   "BACKUP", "RESTORE", "CHECKPOINT"};

// Only plain Name tokens count, compared upper-cased, so a quoted identifier spelled like a
// keyword never splits a statement.
bool isStarter(const Token& t) {
    return t.kind == TokenKind::Name && kStarters.count(upperAscii(t.text)) > 0;
}

// Holds one statement's tokens and the context, and builds the output in sql_ through emit; each
// instance is used for a single run call.
class Rewriter {
public:
    Rewriter(TokenSpan tokens, const TranslateContext& context) : t_(tokens), ctx_(context) {}

    // T-SQL allows DELETE without FROM and INSERT without INTO, so both keywords are written out.
    // For example, "DELETE t WHERE x = 1" becomes "DELETE FROM t WHERE x = 1", and translation
    // resumes at token 1.
    Translation run() {
        Translation out;
        size_t i = 0;
        if (!t_.empty() && t_[0].isWord("DELETE") && t_.size() > 1 && !t_[1].isWord("FROM")) {
            emit("DELETE FROM");
            i = 1;
        } else if (!t_.empty() && t_[0].isWord("INSERT") && t_.size() > 1 &&
                   !t_[1].isWord("INTO")) {
            emit("INSERT INTO");
            i = 1;
        }
        // The outermost pass fills out.selectItems and out.fromOffset besides producing the SQL
        // text.
        out.sql = translateRange(i, t_.size(), true, &out);
        return out;
    }

private:
    // Appends s to sql_, putting a single space before it unless needsSpace says the two
    // characters join directly.
    void emit(const std::string& s) {
        if (!sql_.empty() && needsSpace(sql_.back(), s.front()))
            sql_ += ' ';
        sql_ += s;
    }
    // No space after "(" or ".", and none before ")", "," or ".", so tokens "a . b" come out as
    // "a.b" and "f ( x , y )" as "f (x, y)".
    static bool needsSpace(char a, char b) {
        if (a == '(' || b == ')' || b == ',' || a == '.' || b == '.')
            return false;
        return true;
    }

    /// Translates tokens [begin, end) into a fresh string.
    std::string translateRange(size_t begin, size_t end, bool outermost, Translation* out) {
        // Nested calls from cast and convert reuse sql_, so the caller's partial output is set
        // aside here and restored before returning.
        std::string saved = std::move(sql_);
        sql_.clear();
        // Depth counts the parentheses opened in this range only, starting at 0 even for a nested
        // call.
        int depth = 0;
        // A pending LIMIT per parenthesis depth, from TOP.
        std::vector<std::string> limits(1);
        // True from the first top-level SELECT until the clause keyword that ends its list;
        // itemStart is the offset in sql_ where the current item began.
        bool inSelectList = false;
        std::string currentItem;
        size_t itemStart = 0;
        for (size_t i = begin; i < end; ++i) {
            const Token& tok = t_[i];
            // Only the first top-level SELECT records items: once selectItems has entries, a
            // SELECT after UNION goes through the general branch below.
            if (outermost && depth == 0 && tok.isWord("SELECT") && out->selectItems.empty() &&
                !inSelectList) {
                emit("SELECT");
                inSelectList = true;
                // DISTINCT / TOP belong to the keyword, not to the first item.
                while (i + 1 < end && (t_[i + 1].isWord("DISTINCT") || t_[i + 1].isWord("ALL"))) {
                    emit(upperAscii(t_[++i].text));
                }
                // A top-level TOP fills limits[0], which is emitted as LIMIT at the very end of
                // the range.
                if (i + 1 < end && t_[i + 1].isWord("TOP"))
                    i = readTop(i + 1, end, limits[0]);
                // Items are cut from the translated text, so each recorded item is already in
                // SQLite form.
                itemStart = sql_.size();
                continue;
            }
            // A SELECT in a subquery (or a later one) keeps its TOP in the slot for the current
            // depth. For example, "(SELECT TOP 5 x FROM t)" becomes "(SELECT x FROM t LIMIT 5)"
            // when its ")" is reached. A SELECT as the range's last token falls through to
            // translateToken instead.
            if (tok.isWord("SELECT") && i + 1 < end) {
                emit("SELECT");
                while (i + 1 < end && (t_[i + 1].isWord("DISTINCT") || t_[i + 1].isWord("ALL")))
                    emit(upperAscii(t_[++i].text));
                if (i + 1 < end && t_[i + 1].isWord("TOP"))
                    i = readTop(i + 1, end, limits[size_t(depth)]);
                continue;
            }
            // A comma or clause keyword at depth 0 closes the current select item. Apart from the
            // comma, the token is not consumed here and is still translated below.
            if (outermost && inSelectList && depth == 0 &&
                (tok.isSymbol(",") || tok.isWord("FROM") || tok.isWord("INTO") ||
                 tok.isWord("WHERE") || tok.isWord("ORDER") || tok.isWord("GROUP") ||
                 tok.isWord("UNION") || tok.isWord("HAVING"))) {
                // Leading spaces come from emit's separator, so they are trimmed from the stored
                // item.
                std::string item = sql_.substr(itemStart);
                while (!item.empty() && item.front() == ' ')
                    item.erase(0, 1);
                out->selectItems.push_back(item);
                if (tok.isSymbol(",")) {
                    emit(",");
                    itemStart = sql_.size();
                    continue;
                }
                inSelectList = false;
                if (tok.isWord("INTO"))
                    throw SqlError(50000, "SELECT INTO is not supported by this server.");
                // fromOffset is the length of sql_ just before FROM is emitted, marking where the
                // FROM clause starts in out.sql.
                if (tok.isWord("FROM")) {
                    sql_ += ' ';
                    out->fromOffset = sql_.size();
                }
            }
            // Each "(" opens a new limits slot, so a TOP inside it is kept apart from the outer
            // statement's TOP.
            if (tok.isSymbol("(")) {
                ++depth;
                limits.emplace_back();
                emit("(");
                continue;
            }
            // A nested TOP's LIMIT must be written before the ")" that closes its subquery. An
            // unmatched ")" at depth 0 is copied through with no slot popped.
            if (tok.isSymbol(")")) {
                if (depth > 0) {
                    if (!limits.back().empty())
                        emit("LIMIT " + limits.back());
                    limits.pop_back();
                    --depth;
                }
                emit(")");
                continue;
            }
            // translateToken may consume several tokens (a dotted name, CAST, CONVERT, a table
            // hint) and returns the last one used, which the loop then steps past.
            i = translateToken(i, end);
        }
        // A select list running to the end of the range (no FROM, such as "SELECT 1, 2") still
        // records its last item.
        if (outermost && inSelectList) {
            std::string item = sql_.substr(itemStart);
            while (!item.empty() && item.front() == ' ')
                item.erase(0, 1);
            out->selectItems.push_back(item);
        }
        if (!limits[0].empty())
            emit("LIMIT " + limits[0]);
        // Hands back this range's text and puts the caller's saved output back in sql_.
        std::string result = std::move(sql_);
        sql_ = std::move(saved);
        return result;
    }

    /// Reads "TOP n" or "TOP (n)" at i; returns the index of its last token.
    size_t readTop(size_t i, size_t end, std::string& limit) {
        // i is the TOP token. For "TOP (10)" the tokens are TOP, "(", 10 and ")", so limit becomes
        // "10" and the returned index is i + 3. For "TOP 10" it is i + 1.
        if (i + 1 >= end)
            throw syntaxError("TOP");
        if (t_[i + 1].kind == TokenKind::Number) {
            limit = t_[i + 1].text;
            i += 1;
        } else if (t_[i + 1].isSymbol("(") && i + 3 < end && t_[i + 3].isSymbol(")") &&
                   (t_[i + 2].kind == TokenKind::Number || t_[i + 2].kind == TokenKind::Variable)) {
            // A variable's name is copied into the LIMIT text unchanged.
            limit = t_[i + 2].text;
            i += 3;
        } else {
            throw syntaxError(t_[i + 1].text);
        }
        // PERCENT and WITH TIES cannot be expressed as a plain LIMIT, so they are refused rather
        // than silently dropped.
        if (i + 1 < end && t_[i + 1].isWord("PERCENT"))
            throw SqlError(50000, "TOP PERCENT is not supported by this server.");
        if (i + 2 < end && t_[i + 1].isWord("WITH") && t_[i + 2].isWord("TIES"))
            throw SqlError(50000, "TOP WITH TIES is not supported by this server.");
        return i;
    }

    // A name counts as text only when the context supplies isTextColumn and it reports the name as
    // a character column.
    bool isTextOperand(size_t i) const {
        if (isStringLiteral(i))
            return true;
        return i < t_.size() && t_[i].isName() && ctx_.isTextColumn &&
               ctx_.isTextColumn(t_[i].text);
    }

    /// '+' joins text when an operand next to it is a string literal or a
    /// character column, and neither is a number.
    bool concatenates(size_t i) const {
        // next skips over ".name" pairs, so for "+ t.col" the column part "col" is the one tested.
        size_t next = i + 1;
        while (next + 2 < t_.size() && t_[next + 1].isSymbol(".") && t_[next + 2].isName())
            next += 2;
        // A number literal on either side keeps "+" arithmetic. For example, "'a' + 1" stays "+"
        // while "name + 'x'" becomes "name || 'x'" when name is a character column.
        const bool numberNear = (i > 0 && t_[i - 1].kind == TokenKind::Number) ||
                                (i + 1 < t_.size() && t_[i + 1].kind == TokenKind::Number);
        if (numberNear)
            return false;
        return (i > 0 && isTextOperand(i - 1)) || isTextOperand(next);
    }

    // Needs the context's isDateColumn callback. Without one, no literal is treated as a date.
    bool isDateName(size_t i) const {
        return i < t_.size() && t_[i].isName() && ctx_.isDateColumn &&
               ctx_.isDateColumn(t_[i].text);
    }

    /// A literal on one side of a comparison (or BETWEEN) whose other side is a date column.
    bool comparedWithDate(size_t i) const {
        // Only the seven comparison operators listed below qualify, and LIKE and IN do not.
        auto isComparison = [&](size_t k) {
            if (k >= t_.size() || t_[k].kind != TokenKind::Symbol)
                return false;
            const std::string& op = t_[k].text;
            return op == "=" || op == "<>" || op == "!=" || op == "<" || op == ">" || op == "<=" ||
                   op == ">=";
        };
        // The four cases are "col op 'lit'", "'lit' op col", "col BETWEEN 'lit'", and "col BETWEEN
        // x AND 'lit'", where col is a date column by the context.
        if (i >= 2 && isComparison(i - 1) && isDateName(i - 2))
            return true;
        if (isComparison(i + 1) && isDateName(i + 2))
            return true;
        if (i >= 2 && t_[i - 1].isWord("BETWEEN") && isDateName(i - 2))
            return true;
        if (i >= 4 && t_[i - 1].isWord("AND") && t_[i - 3].isWord("BETWEEN") && isDateName(i - 4))
            return true;
        return false;
    }

    bool isStringLiteral(size_t i) const {
        return i < t_.size() &&
               (t_[i].kind == TokenKind::String || t_[i].kind == TokenKind::NString);
    }

    /// Emits the translation of the token at i (and any it absorbs); returns the last index used.
    size_t translateToken(size_t i, size_t end) {
        const Token& tok = t_[i];
        switch (tok.kind) {
        case TokenKind::String:
        case TokenKind::NString:
            // String literals compared with a date column are wrapped in the __standin_datetime
            // function so both sides compare as date values rather than raw text.
            if (comparedWithDate(i))
                emit("__standin_datetime(" + sqliteTextLiteral(tok.text) + ", 0)");
            else
                emit(sqliteTextLiteral(tok.text));
            return i;
        case TokenKind::Number:
            emit(tok.text);
            return i;
        case TokenKind::Binary:
            // An odd number of hex digits gets a leading "0" so the blob literal is whole bytes.
            // For example, "ABC" becomes X'0ABC'.
            emit("X'" + (tok.text.size() % 2 ? "0" + tok.text : tok.text) + "'");
            return i;
        case TokenKind::Variable:
            emit(variable(tok));
            return i;
        case TokenKind::Symbol:
            return symbol(i);
        case TokenKind::Name:
        case TokenKind::QuotedName:
            return name(i, end);
        }
        return i;
    }

    // Ordinary @variables pass through as written. Each @@ name is replaced by a literal fixed at
    // translation time, taken from the context (row count, identity, transaction count, last
    // error) or a constant.
    std::string variable(const Token& tok) {
        if (tok.text.rfind("@@", 0) != 0)
            return tok.text;
        std::string v = upperAscii(tok.text);
        if (v == "@@ROWCOUNT")
            return std::to_string(ctx_.rowCount);
        if (v == "@@IDENTITY")
            return ctx_.identity ? std::to_string(*ctx_.identity) : "NULL";
        if (v == "@@TRANCOUNT")
            return std::to_string(ctx_.tranCount);
        if (v == "@@ERROR")
            return std::to_string(ctx_.lastError);
        if (v == "@@SPID")
            return "51";
        if (v == "@@VERSION")
            return quoteLiteral("Velkin SQL stand-in 8.00.2039 on SQLite");
        if (v == "@@SERVERNAME")
            return quoteLiteral("VELKIN");
        if (v == "@@LANGUAGE")
            return quoteLiteral("us_english");
        // Any other @@ name raises error 137, as an undeclared variable would.
        throw SqlError(137, "Must declare the scalar variable \"" + tok.text + "\".", 15, 2);
    }

    // "+" becomes "||" when concatenates says it joins text. The negated comparisons "!<" and "!>"
    // are rewritten as ">=" and "<=", and any other symbol is copied.
    size_t symbol(size_t i) {
        const Token& tok = t_[i];
        if (tok.text == "+" && concatenates(i)) {
            emit("||");
            return i;
        }
        if (tok.text == "!<") {
            emit(">=");
            return i;
        }
        if (tok.text == "!>") {
            emit("<=");
            return i;
        }
        // Braces and backticks have no meaning in the accepted dialect and are refused.
        if (tok.text == "{" || tok.text == "}" || tok.text == "`")
            throw syntaxError(tok.text);
        emit(tok.text);
        return i;
    }

    /// A multi-part name or a keyword or function name.
    size_t name(size_t i, size_t end) {
        const Token& tok = t_[i];
        // Function calls keep their names; CONVERT and CAST get their types mapped.
        if (tok.kind == TokenKind::Name && i + 1 < end && t_[i + 1].isSymbol("(")) {
            // CONVERT and CAST consume their whole argument list up to the closing parenthesis;
            // the other functions return at the name, so their arguments go through the normal
            // loop.
            if (tok.isWord("CONVERT"))
                return convert(i, end);
            if (tok.isWord("CAST"))
                return cast(i, end);
            if (tok.isWord("COUNT_BIG")) {
                emit("count");
                return i;
            }
            if (tok.isWord("ISNULL")) { // an operator keyword in SQLite
                emit("ifnull");
                return i;
            }
            emit(tok.text);
            return i;
        }
        // Table hints such as "WITH (NOLOCK)" are dropped entirely. The returned index is the
        // closing ")" (or end if none), so none of the hint's tokens are emitted.
        if (tok.isWord("WITH") && i + 2 < end && t_[i + 1].isSymbol("(") &&
            (t_[i + 2].isWord("NOLOCK") || t_[i + 2].isWord("READUNCOMMITTED") ||
             t_[i + 2].isWord("ROWLOCK") || t_[i + 2].isWord("UPDLOCK") ||
             t_[i + 2].isWord("HOLDLOCK") || t_[i + 2].isWord("TABLOCK") ||
             t_[i + 2].isWord("READPAST") || t_[i + 2].isWord("TABLOCKX"))) {
            size_t j = i + 2;
            while (j < end && !t_[j].isSymbol(")"))
                ++j;
            return j;
        }
        // A bare NOLOCK name is dropped as well.
        if (tok.kind == TokenKind::Name && (tok.isWord("NOLOCK")))
            return i;
        // Collect the parts of a dotted name; an empty part is allowed ("db..t").
        std::vector<std::string> parts{tok.text};
        // quoted stays parallel to parts so each part can be re-quoted with quoteIdent when
        // emitted.
        std::vector<bool> quoted{tok.kind == TokenKind::QuotedName};
        size_t j = i;
        // Each dot takes a following name, an empty part (the next token is another dot, so j
        // moves by one only), or "*". For example, "db..t" gives parts {db, "", t}.
        while (j + 1 < end && t_[j + 1].isSymbol(".")) {
            if (j + 2 < end && t_[j + 2].isName()) {
                parts.push_back(t_[j + 2].text);
                quoted.push_back(t_[j + 2].kind == TokenKind::QuotedName);
                j += 2;
            } else if (j + 2 < end && t_[j + 2].isSymbol(".")) {
                parts.push_back("");
                quoted.push_back(false);
                j += 1;
            } else if (j + 2 < end && t_[j + 2].isSymbol("*")) {
                parts.push_back("*");
                quoted.push_back(false);
                j += 2;
            } else {
                throw syntaxError(".");
            }
        }
        auto part = [&](size_t k) {
            if (parts[k] == "*")
                return std::string("*");
            return quoted[k] ? quoteIdent(parts[k]) : parts[k];
        };
        // A plain single name is emitted as is, quoted if it was quoted in the source.
        if (parts.size() == 1) {
            emit(part(0));
            return j;
        }
        // Up to four parts are accepted (database.schema.table.column).
        if (parts.size() > 4)
            throw syntaxError(parts.back());
        // sys.columns is a view the catalogue keeps (Catalog.h).
        if (parts.size() >= 2 && parts.size() <= 3 && iequals(parts[parts.size() - 2], "sys") &&
            iequals(parts.back(), "columns")) {
            // Its database part, if any, is kept and handled by the three-part rule below.
            parts[parts.size() - 2] = "dbo";
            parts.back() = "__standin_sys_columns";
            quoted.back() = false;
        }
        // A four-part name keeps only table.column; its database and schema are discarded, leaving
        // two parts for the rule at the end.
        if (parts.size() == 4) // db.schema.table.column
            parts.erase(parts.begin() + 1), quoted.erase(quoted.begin() + 1),
                parts.erase(parts.begin()), quoted.erase(quoted.begin());
        if (parts.size() == 3) {
            // database.schema.object: the current database needs no prefix.
            std::string db = parts[0];
            // For the current database, or an empty database part, only the object is emitted. The
            // schema part is never used.
            if (db.empty() || iequals(db, ctx_.currentDatabase)) {
                emit(part(2));
            } else {
                // Another database is reached through the schema name ctx_.attach returns for it,
                // giving "schema".object.
                std::string schema = ctx_.attach(db);
                emit(quoteIdent(schema) + "." + part(2));
            }
            return j;
        }
        // "dbo.x" and ".x" reduce to x; any other two-part name is kept as a.b.
        if (iequals(parts[0], "dbo") || parts[0].empty()) {
            emit(part(1));
            return j;
        }
        emit(part(0) + "." + part(1));
        return j;
    }

    // open must index a "(". Returns the index of the ")" that brings the count back to zero, and
    // fails with the last token's text when no such ")" exists before end.
    size_t matchingParen(size_t open, size_t end) const {
        int depth = 0;
        for (size_t k = open; k < end; ++k) {
            if (t_[k].isSymbol("("))
                ++depth;
            else if (t_[k].isSymbol(")") && --depth == 0)
                return k;
        }
        throw syntaxError(t_[end - 1].text);
    }

    /// Reads a type (name and optional "(n[,m])") from i; returns the SQLite type.
    std::string readType(size_t& i, size_t end) {
        // i is advanced in place to the last token of the type, which is either the name or its
        // closing ")".
        if (i >= end || !t_[i].isName())
            throw syntaxError(i < end ? t_[i].text : "(");
        // The T-SQL name is mapped through sqliteCastType, and any length or precision is checked
        // but not emitted.
        std::string type = sqliteCastType(t_[i].text);
        if (i + 1 < end && t_[i + 1].isSymbol("(")) {
            // A length, precision and scale, or MAX: (n), (p, s), (max). Anything
            // else there (a literal, an expression) is refused, not dropped.
            size_t close = matchingParen(i + 1, end);
            // Counting from the type name at i, arguments sit at even offsets and commas at odd
            // ones. For example, "decimal ( 10 , 2 )" has 10 at i+2, "," at i+3, 2 at i+4 and ")"
            // at i+5.
            for (size_t k = i + 2; k < close; ++k) {
                const bool argument = (k - i) % 2 == 0;
                const bool fits = argument ? t_[k].kind == TokenKind::Number || t_[k].isWord("MAX")
                                           : t_[k].isSymbol(",");
                if (!fits)
                    throw syntaxError(t_[k].text);
            }
            // close at i+2 means empty parentheses, and an even close - i means a trailing comma.
            // For example, "(n)" closes at i+3 and "(p, s)" at i+5.
            if (close == i + 2 || (close - i) % 2 != 1)
                throw syntaxError(")");
            i = close;
        }
        return type;
    }

    // Translates "CAST ( expr AS type )" into a SQLite CAST and returns the index of its closing
    // ")".
    size_t cast(size_t i, size_t end) {
        size_t close = matchingParen(i + 1, end);
        // Find the AS at depth 1.
        int depth = 0;
        // Tokens at depth 1 are those directly inside CAST's own parentheses. The loop keeps the
        // last AS found there, and as stays at close when none exists.
        size_t as = close;
        for (size_t k = i + 1; k < close; ++k) {
            if (t_[k].isSymbol("("))
                ++depth;
            else if (t_[k].isSymbol(")"))
                --depth;
            else if (depth == 1 && t_[k].isWord("AS"))
                as = k;
        }
        if (as == close)
            throw syntaxError(")");
        if (as == i + 2)
            throw syntaxError("AS");
        // The expression gets its own translateRange call with outermost false, so it records no
        // select items and any TOP inside it is handled locally.
        std::string expr = translateRange(i + 2, as, false, nullptr);
        size_t k = as + 1;
        std::string type = readType(k, close);
        // Exactly one type must fill the space up to the closing ")".
        if (k + 1 != close)
            throw syntaxError(t_[k + 1].text);
        emit("CAST(" + expr + " AS " + type + ")");
        return close;
    }

    // Translates "CONVERT ( type , expr [, style] )" into a CAST with the mapped type; the style
    // is checked but not emitted.
    size_t convert(size_t i, size_t end) {
        size_t close = matchingParen(i + 1, end);
        size_t k = i + 2;
        std::string type = readType(k, close);
        // The type must be followed by a comma and at least one more token.
        if (k + 1 >= close || !t_[k + 1].isSymbol(","))
            throw syntaxError(k + 1 < close ? t_[k + 1].text : ")");
        // The expression runs to a comma at depth 1 (a style) or the close.
        int depth = 0;
        // The scan starts inside the argument list, so depth 0 here is the level of CONVERT's own
        // arguments.
        size_t exprEnd = close;
        for (size_t m = k + 2; m < close; ++m) {
            if (t_[m].isSymbol("("))
                ++depth;
            else if (t_[m].isSymbol(")"))
                --depth;
            else if (depth == 0 && t_[m].isSymbol(",")) {
                exprEnd = m;
                break;
            }
        }
        // An empty expression, such as "CONVERT(int, , 1)", is a syntax error.
        if (exprEnd == k + 2)
            throw syntaxError(t_[exprEnd].text);
        if (exprEnd != close) {
            // The style only shapes dates as text here; it must still be a number.
            if (exprEnd + 1 < close && isStringLiteral(exprEnd + 1))
                throw SqlError(8116, "Argument data type varchar is invalid for argument 3 of "
                                     "convert function.");
            // The style must be exactly one number token before the ")".
            if (exprEnd + 1 == close)
                throw syntaxError(")");
            if (t_[exprEnd + 1].kind != TokenKind::Number)
                throw syntaxError(t_[exprEnd + 1].text);
            if (exprEnd + 2 != close)
                throw syntaxError(t_[exprEnd + 2].text);
        }
        std::string expr = translateRange(k + 2, exprEnd, false, nullptr);
        emit("CAST(" + expr + " AS " + type + ")");
        return close;
    }

    // The statement's tokens; every index used by the methods refers into this span.
    TokenSpan t_;
    const TranslateContext& ctx_;
    // Output buffer that emit appends to; translateRange swaps it out and back so nested calls
    // start empty.
    std::string sql_;
};

} // namespace

// Maps a T-SQL type name, in any letter case, to a SQLite type name for CAST. Date, character and
// unknown names all fall through to TEXT.
std::string sqliteCastType(const std::string& tsqlType) {
    std::string t = lowerAscii(tsqlType);
    if (t == "int" || t == "smallint" || t == "tinyint" || t == "bigint" || t == "bit" ||
        t == "integer")
        return "INTEGER";
    if (t == "float" || t == "real")
        return "REAL";
    if (t == "decimal" || t == "numeric" || t == "money" || t == "smallmoney")
        return "NUMERIC";
    if (t == "binary" || t == "varbinary" || t == "image")
        return "BLOB";
    return "TEXT";
}

// Splits a batch into statements at a top-level ";" or at a starter keyword met at depth 0. For
// example, "SELECT 1 SELECT 2" yields two spans, while "INSERT INTO t SELECT a FROM s" and "UPDATE
// t SET a = 1" stay whole.
std::vector<TokenSpan> splitBatch(const std::vector<Token>& tokens) {
    std::vector<TokenSpan> out;
    size_t start = 0;
    int depth = 0;
    std::string kind;     // first word of the current statement
    // These flags let one SELECT, or any number of EXEC, and one SET belong to the statement in
    // progress. finish resets them for the next statement.
    bool seenSet = false; // UPDATE ... SET
    bool seenSelect = false;
    bool seenValues = false;
    bool view = false;
    // Empty spans are skipped, so ";;" or a leading ";" add nothing. Each span is built from a
    // pointer into tokens and a length.
    auto finish = [&](size_t end) {
        if (end > start)
            out.emplace_back(tokens.data() + start, end - start);
        start = end;
        kind.clear();
        seenSet = seenSelect = seenValues = view = false;
    };
    // CREATE VIEW takes the rest of the batch, as the server requires it to.
    auto begin = [&](size_t i) {
        // Records the first word, upper-cased, which decides the exceptions below.
        kind = upperAscii(tokens[i].text);
        // A CREATE or ALTER VIEW statement is never split by starter keywords, only by a top-level
        // ";".
        view = (kind == "CREATE" || kind == "ALTER") && i + 1 < tokens.size() &&
               tokens[i + 1].isWord("VIEW");
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // Tokens inside parentheses never start a statement, so subqueries stay with their owner.
        // Depth never drops below zero.
        if (t.isSymbol("(")) {
            ++depth;
            continue;
        }
        if (t.isSymbol(")")) {
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth == 0 && t.isSymbol(";")) {
            finish(i);
            // finish set start to the ";" itself, so start moves past it and the ";" belongs to no
            // span.
            start = i + 1;
            continue;
        }
        // The first token of a statement only sets kind; it never triggers a split.
        if (i == start) {
            begin(i);
            continue;
        }
        // After VALUES, a later SELECT or EXEC starts a new statement.
        if (depth == 0 && kind == "INSERT" && t.isWord("VALUES"))
            seenValues = true;
        if (depth > 0 || view || !isStarter(t))
            continue;
        const std::string word = upperAscii(t.text);
        const Token& prev = tokens[i - 1];
        // A SELECT following a set operator continues the same query.
        if (word == "SELECT" && (prev.isWord("UNION") || prev.isWord("ALL") ||
                                 prev.isWord("EXCEPT") || prev.isWord("INTERSECT")))
            continue;
        // Only the first SELECT of an INSERT is its source; a second one starts a new statement.
        if (word == "SELECT" && kind == "INSERT" && !seenSelect && !seenValues) {
            seenSelect = true;
            continue;
        }
        if ((word == "EXEC" || word == "EXECUTE") && kind == "INSERT" && !seenValues) {
            continue;
        }
        // The first SET after UPDATE is its clause; a later SET is a new statement.
        if (word == "SET" && kind == "UPDATE" && !seenSet) {
            seenSet = true;
            continue;
        }
        finish(i);
        begin(i);
    }
    // Closes whatever statement remains at the end of the batch.
    finish(tokens.size());
    return out;
}

// A fresh Rewriter is built for each call, so no output or select-item state carries over between
// statements.
Translation translateStatement(TokenSpan tokens, const TranslateContext& context) {
    return Rewriter(tokens, context).run();
}

} // namespace standin::engine
