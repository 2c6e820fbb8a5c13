// ParseJson: strict JSON text to a Value in one pass, without an intermediate
// document. Containers nest at most MAX_JSON_DEPTH deep, so the recursion here (and
// in everything that later walks the Value) stays bounded.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/ValueJson.h"

namespace Kestrix {
namespace {

// A recursive-descent parser that moves one cursor, _p, forward over the text and never back
// beyond the start of the current token. ReadValue picks a reader by the first byte; ReadMap and
// ReadList call ReadValue again for their contents. A reader that returns false has already
// recorded the reason through Fail, and its callers just pass the false up, so the cursor and
// depth are not restored after an error. One Reader therefore serves one ReadDocument call.
class Reader {
  public:
    explicit Reader(std::string_view text)
        : _text(text), _p(text.data()), _end(text.data() + text.size()) {}

    bool ReadDocument(Value& out) {
        // Skipped by moving the cursor alone: _text still begins at the mark, so error offsets
        // count its three bytes.
        if (_text.starts_with("\xEF\xBB\xBF")) _p += 3;  // a byte order mark is not content
        if (!ReadValue(out)) return false;
        SkipSpace();
        // Leftovers are caught here, which is what refuses inputs such as "1 2" or "truex", whose
        // first value is well formed by itself.
        return _p == _end || Fail("unexpected characters after the value");
    }
    const std::string& Error() const { return _error; }

  private:
    // Keeps the first reason and returns false, so that callers can write "return Fail(...)". The
    // offset is that of the cursor at the time of the call, in bytes from the start of the text.
    bool Fail(const char* what) {
        if (_error.empty())
            _error = std::string(what) + " at offset " + std::to_string(_p - _text.data());
        return false;
    }
    void SkipSpace() {
        while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) ++_p;
    }
    bool Expect(char c, const char* what) {
        SkipSpace();
        if (_p == _end || *_p != c) return Fail(what);
        ++_p;
        return true;
    }

    // Leaves the cursor just past the value and does not look at what follows; the caller checks
    // for a comma, a closing bracket or the end of the text.
    bool ReadValue(Value& out) {
        SkipSpace();
        if (_p == _end) return Fail("unexpected end of text");
        switch (*_p) {
            case '{':
                return ReadMap(out);
            case '[':
                return ReadList(out);
            case '"': {
                std::string text;
                if (!ReadString(text)) return false;
                out = Value(std::move(text));
                return true;
            }
            case 't':
                return ReadLiteral("true", Value(true), out);
            case 'f':
                return ReadLiteral("false", Value(false), out);
            case 'n':
                return ReadLiteral("null", Value(), out);
            // Anything not recognised above lands here, so a stray letter or bracket is reported
            // by ReadNumber as "invalid value".
            default:
                return ReadNumber(out);
        }
    }

    // Opens a list or map. With a limit of 256, the 256th nested container is accepted and the
    // 257th refused. The cursor moves past the bracket after the check, so the error offset points
    // at the bracket that went too deep.
    bool Enter() {
        if (++_depth > MAX_JSON_DEPTH) return Fail("nesting deeper than the limit");
        ++_p;
        return true;
    }

    bool ReadMap(Value& out) {
        if (!Enter()) return false;
        out = Value(ValueMap());
        // The reference points inside out, so out must not be assigned again while the members are
        // being read.
        ValueMap& map = out.AsMap();
        SkipSpace();
        // The empty map is handled before the loop because the loop demands a name each time
        // round. That same demand refuses a trailing comma: in {"a":1,} the closing brace stands
        // where a name is expected.
        if (_p < _end && *_p == '}') {
            ++_p;
            --_depth;
            return true;
        }
        std::string key;
        while (true) {
            SkipSpace();
            if (_p == _end || *_p != '"') return Fail("expected a member name");
            // ReadString appends, and the key was moved from in the previous round, so it has to
            // be emptied first.
            key.clear();
            if (!ReadString(key) || !Expect(':', "expected ':'")) return false;
            Value member;
            if (!ReadValue(member)) return false;
            map.Set(std::move(key), std::move(member));
            SkipSpace();
            if (_p == _end) return Fail("unterminated object");
            if (*_p == ',') {
                ++_p;
                continue;
            }
            if (*_p != '}') return Fail("expected ',' or '}'");
            ++_p;
            --_depth;
            return true;
        }
    }

    bool ReadList(Value& out) {
        if (!Enter()) return false;
        out = Value(ValueList());
        ValueList& list = out.AsList();
        SkipSpace();
        if (_p < _end && *_p == ']') {
            ++_p;
            --_depth;
            return true;
        }
        while (true) {
            // The element is built in its final place. Nested reads fill only this element and
            // never grow this list, so the reference from back() stays valid during the call.
            list.emplace_back();
            if (!ReadValue(list.back())) return false;
            SkipSpace();
            if (_p == _end) return Fail("unterminated array");
            if (*_p == ',') {
                ++_p;
                continue;
            }
            if (*_p != ']') return Fail("expected ',' or ']'");
            ++_p;
            --_depth;
            return true;
        }
    }

    // Compares the length first, so that a text cut short, such as "tru", is not read past its
    // end.
    bool ReadLiteral(std::string_view word, Value value, Value& out) {
        if (static_cast<size_t>(_end - _p) < word.size() ||
            std::string_view(_p, word.size()) != word)
            return Fail("invalid literal");
        _p += word.size();
        out = std::move(value);
        return true;
    }

    // Reads exactly four hex digits, most significant first, shifting four bits for each: "00e9"
    // gives 0xE9. The cursor is already past a bad digit when that digit is reported.
    bool ReadHex4(uint32_t& out) {
        if (_end - _p < 4) return Fail("truncated \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *_p++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return Fail("invalid \\u escape");
        }
        return true;
    }

    // Writes a code point as one to four bytes. For U+20AC the third branch gives 0xE0|2, 0x80|2
    // and 0x80|0x2C, that is E2 82 AC. Surrogates must be ruled out by the caller, as nothing here
    // checks for them.
    static void AppendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool ReadEscape(std::string& out) {
        if (_p == _end) return Fail("unterminated string");
        const char c = *_p++;
        switch (c) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return Fail("invalid escape");
        }
        uint32_t cp = 0;
        if (!ReadHex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return Fail("lone high surrogate");
            _p += 2;
            if (!ReadHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, cp);
        return true;
    }

    // Expects the cursor on the opening quote and appends the decoded text to out without clearing
    // it. Plain ASCII is copied in whole runs; the loop stops at bytes that end the string, need
    // decoding or need checking.
    bool ReadString(std::string& out) {
        ++_p;  // the opening quote
        while (true) {
            const char* run = _p;
            while (_p < _end) {
                // Plain char may be signed, in which case bytes from 0x80 up would be negative and
                // pass for control characters.
                const auto c = static_cast<unsigned char>(*_p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++_p;
            }
            out.append(run, _p);
            if (_p == _end) return Fail("unterminated string");
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return true;
            }
            if (c == '\\') {
                ++_p;
                if (!ReadEscape(out)) return false;
            } else if (c < 0x20) {
                return Fail("control character in string");
            } else {
                const size_t length =
                    Utf8SequenceLength(_text, static_cast<size_t>(_p - _text.data()));
                if (length == 0) return Fail("invalid UTF-8 in string");
                out.append(_p, length);
                _p += length;
            }
        }
    }

    // Steps over a run of digits and returns false when there was none, without recording an
    // error; the caller chooses the message.
    bool Digits() {
        const char* start = _p;
        while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
        return _p > start;
    }

    // Checks the JSON grammar first and converts afterwards, because from_chars alone would accept
    // forms that JSON forbids. The caller guarantees at least one unread byte.
    bool ReadNumber(Value& out) {
        const char* start = _p;
        if (*_p == '-') ++_p;
        if (_p == _end) return Fail("invalid number");
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller then
        // refuses the 1.
        if (*_p == '0') {
            ++_p;
        } else if (!Digits()) {
            return Fail("invalid value");
        }
        bool integral = true;
        if (_p < _end && *_p == '.') {
            ++_p;
            if (!Digits()) return Fail("invalid number");
            integral = false;
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
            if (!Digits()) return Fail("invalid number");
            integral = false;
        }
        // An integer that does not fit falls through to the real conversion: 9223372036854775807
        // stays an integer, while 9223372036854775808 becomes a real. A number such as 1e2 skips
        // this step and is a real although its value is whole.
        if (integral) {
            int64_t n = 0;
            auto [end, ec] = std::from_chars(start, _p, n);
            if (ec == std::errc() && end == _p) {
                out = Value(n);
                return true;
            }
        }
        double x = 0;
        auto [end, ec] = std::from_chars(start, _p, x);
        if (ec == std::errc::result_out_of_range) {
            // Too small for a double reads as zero; too large is refused.
            x = std::strtod(std::string(start, _p).c_str(), nullptr);
            // For example, 1e400 becomes infinity here and is refused, since JSON has no way to
            // write infinity.
            if (!std::isfinite(x)) return Fail("number out of range");
        } else if (ec != std::errc() || end != _p) {
            return Fail("invalid number");
        }
        out = Value(x);
        return true;
    }

    std::string_view _text;
    // The next unread byte. It points into the caller's buffer, which must outlive the Reader.
    const char* _p;
    const char* _end;
    // Containers open at the moment, not containers seen: [[],[]] peaks at 2, because each closing
    // bracket takes one off.
    int _depth = 0;
    std::string _error;
};

}  // namespace

// The value is built locally, so a failure part way hands out no half-read tree. On success *error
// is left as it was.
std::optional<Value> ParseJson(std::string_view text, std::string* error) {
    Reader reader(text);
    Value value;
    if (!reader.ReadDocument(value)) {
        if (error) *error = reader.Error();
        return std::nullopt;
    }
    return value;
}

}  // namespace Kestrix
