/*
 * Turns marked-up text into positioned runs of words and sprites. ParseTextTokens splits the
 * string into pieces that a line may break between, LayoutText fills lines with them and aligns
 * those, and FitText repeats the layout at smaller font sizes until the block fits or it gives up.
 * Tokens hold no sizes, so one parse serves every attempt. All measuring goes through the
 * TextMetrics passed in, and nothing is kept between calls.
 */
#include "platform/sdl/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Kestrix {
namespace {

constexpr std::string_view TAG_OPEN = "<sprite";

// Parses `<sprite name="x">` (or name='x') at the start of `text`; the tag's length, or 0.
size_t ParseSpriteTag(std::string_view text, std::string& name) {
    // Returning 0 makes the caller treat the '<' as ordinary text, so a malformed tag shows up as
    // written. `name` is only set on success.
    if (!text.starts_with(TAG_OPEN)) return 0;
    const size_t close = text.find('>');
    if (close == std::string_view::npos) return 0;
    const std::string_view inside = text.substr(TAG_OPEN.size(), close - TAG_OPEN.size());
    const size_t key = inside.find("name=");
    // Makes sure that the quote at key + 5 exists. For ` name="gem"` the key is at 1, the quotes
    // are at 6 and 10, and the name is the 3 characters from 7. An empty name is refused below.
    if (key == std::string_view::npos || key + 6 > inside.size()) return 0;
    const char quote = inside[key + 5];
    if (quote != '"' && quote != '\'') return 0;
    const size_t end = inside.find(quote, key + 6);
    if (end == std::string_view::npos || end == key + 6) return 0;
    name = std::string(inside.substr(key + 6, end - key - 6));
    return close + 1;
}

// Parses `<color=#RRGGBB>` or `</color>` at the start of `text`; the tag's length, or 0.
size_t ParseColorTag(std::string_view text, TextToken& token) {
    constexpr std::string_view OPEN = "<color=#", CLOSE = "</color>";
    if (text.starts_with(CLOSE)) {
        token = {TextToken::Kind::ColorOff, ""};
        return CLOSE.size();
    }
    // Six digits and the '>' must follow the 8 characters of OPEN, 15 in all, so the indexing
    // below stays inside the text.
    if (!text.starts_with(OPEN) || text.size() < OPEN.size() + 7) return 0;
    const std::string_view hex = text.substr(OPEN.size(), 6);
    if (text[OPEN.size() + 6] != '>') return 0;
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return 0;
    // The '#' is put back, giving the seven-character form that HexColor accepts.
    token = {TextToken::Kind::ColorOn, "#" + std::string(hex)};
    return OPEN.size() + 7;
}

// The code point of the UTF-8 sequence at `text[i]` and the sequence's length (a
// malformed byte counts as itself).
char32_t DecodeUtf8(std::string_view text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    length = lead < 0x80         ? 1
             : (lead >> 5) == 6  ? 2
             : (lead >> 4) == 14 ? 3
             : (lead >> 3) == 30 ? 4
                                 : 1;
    // A sequence cut off by the end of the text counts as one byte, so the loop below never reads
    // past the end.
    if (i + length > text.size()) length = 1;
    if (length == 1) return lead;
    // The mask keeps the payload bits of the lead byte. For E3 81 82 the length is 3 and the mask
    // 0x0F, giving 3, then 0xC1, then 0x3042.
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        // Without a continuation byte, only the lead is consumed, and the caller decodes again
        // from the next byte.
        if ((byte(k) & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    return cp;
}

// Chinese and Japanese are written without spaces: a line may break beside any of
// their characters (Korean puts spaces between words and breaks there).
bool BreaksAnywhere(char32_t cp) {
    return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

// Marks that never begin a line (closing punctuation, small kana, the long vowel
// mark) and marks that never end one (opening brackets).
bool NeverStartsALine(char32_t cp) {
    // The ellipsis lies outside the ranges of BreaksAnywhere, so it matters here only as the next
    // character, where it keeps the one before it from being split off.
    static constexpr std::u32string_view CLOSING =
        U"、。，．！？」』）〕］｝〉》ー…・：；ぁぃぅぇぉっゃゅょァィゥェォッャュョ";
    return CLOSING.find(cp) != std::u32string_view::npos;
}
bool NeverEndsALine(char32_t cp) {
    static constexpr std::u32string_view OPENING = U"「『（〔［｛〈《";
    return OPENING.find(cp) != std::u32string_view::npos;
}

}  // namespace

std::vector<TextToken> ParseTextTokens(std::string_view text) {
    std::vector<TextToken> tokens;
    std::string word;
    bool openPending = false;  // the word ends in an opening bracket
    // Ends the current word, if there is one. A moved-from string has no specified content, hence
    // the explicit clear.
    auto flush = [&] {
        if (!word.empty()) tokens.push_back({TextToken::Kind::Word, std::move(word)});
        word.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        std::string name;
        // A recognised tag ends the word before it, so LayoutText may break the line there even
        // without a space. If neither parser accepts it, the '<' falls through and joins the word.
        if (c == '<') {
            if (const size_t length = ParseSpriteTag(text.substr(i), name)) {
                flush();
                tokens.push_back({TextToken::Kind::Sprite, std::move(name)});
                i += length;
                continue;
            }
            TextToken tag;
            if (const size_t length = ParseColorTag(text.substr(i), tag)) {
                flush();
                tokens.push_back(std::move(tag));
                i += length;
                continue;
            }
        }
        // Each space and newline gets its own token, so repeated spaces keep their width inside a
        // line and repeated newlines leave blank lines.
        if (c == ' ' || c == '\n') {
            flush();
            tokens.push_back({c == ' ' ? TextToken::Kind::Space : TextToken::Kind::Break, ""});
            ++i;
            continue;
        }
        size_t length = 1;
        const char32_t cp = DecodeUtf8(text, i, length);
        const std::string_view character = text.substr(i, length);
        i += length;
        if (!BreaksAnywhere(cp)) {
            word += character;
            continue;
        }
        // A character of its own, unless it must stay with the one before it.
        const bool glued = NeverStartsALine(cp) || openPending;
        if (!glued) flush();
        word += character;
        openPending = NeverEndsALine(cp);
        // Looks one character ahead, so that a following Latin word starts its own token while
        // closing marks stay attached. "「日本。" becomes "「日" and "本。".
        if (!openPending && i < text.size()) {
            size_t nextLength = 1;
            const char32_t next = DecodeUtf8(text, i, nextLength);
            if (!NeverStartsALine(next)) flush();
        }
    }
    flush();
    return tokens;
}

namespace {

struct Piece {
    TextToken::Kind kind;
    std::string content;
    float width;
    std::string color;  // of the colour span it is in, if any
};

struct Line {
    std::vector<Piece> pieces;
    float width = 0;
};

// Drops the spaces at the ends of a line.
void TrimLine(Line& line) {
    // The width is reduced with each piece removed, so it remains the sum of the pieces. A line of
    // nothing but spaces ends up empty.
    while (!line.pieces.empty() && line.pieces.back().kind == TextToken::Kind::Space) {
        line.width -= line.pieces.back().width;
        line.pieces.pop_back();
    }
    while (!line.pieces.empty() && line.pieces.front().kind == TextToken::Kind::Space) {
        line.width -= line.pieces.front().width;
        line.pieces.erase(line.pieces.begin());
    }
}

// Merges neighbouring words and spaces into one text run per stretch.
void EmitLine(const Line& line, float x, float y, const TextMetrics& m, TextBlock& block) {
    const float spriteHeight = m.lineHeight * m.spriteScale;
    std::string stretch, color;
    // Writes the collected stretch as one run and moves `x` past it. The width is measured over
    // the whole stretch, as it need not equal the sum of its pieces' widths.
    auto flush = [&] {
        if (stretch.empty()) return;
        const float w = m.width(stretch);
        block.runs.push_back({TextRun::Kind::Text, stretch, color, x, y, w, m.lineHeight});
        x += w;
        stretch.clear();
    };
    for (const Piece& piece : line.pieces) {
        // The stretch collected so far goes out in the old colour before the new one takes over,
        // as a run has a single colour.
        if (piece.color != color) {
            flush();
            color = piece.color;
        }
        if (piece.kind == TextToken::Kind::Sprite) {
            flush();
            // Centres the sprite on the line. With a line height of 20 and a scale of 1.2 the
            // sprite is 24 high and starts 2 above the line.
            block.runs.push_back({TextRun::Kind::Sprite, piece.content, "", x,
                                  y + (m.lineHeight - spriteHeight) / 2, piece.width,
                                  spriteHeight});
            x += piece.width;
        } else {
            stretch += piece.kind == TextToken::Kind::Space ? std::string(" ") : piece.content;
        }
    }
    flush();
}

}  // namespace

TextBlock LayoutText(const std::vector<TextToken>& tokens, const TextMetrics& m, float maxWidth,
                     Text::Align align) {
    TextBlock block;
    // There is always a line to append to, so empty text still yields a block one line high.
    std::vector<Line> lines(1);
    const float spaceWidth = m.width(" ");
    std::string color;
    for (const TextToken& token : tokens) {
        if (token.kind == TextToken::Kind::ColorOn || token.kind == TextToken::Kind::ColorOff) {
            // Colours do not nest: a closing tag goes back to no colour, not to the one before.
            color = token.kind == TextToken::Kind::ColorOn ? token.content : std::string();
            continue;
        }
        if (token.kind == TextToken::Kind::Break) {
            lines.emplace_back();
            continue;
        }
        float w = spaceWidth;
        if (token.kind == TextToken::Kind::Word) w = m.width(token.content);
        if (token.kind == TextToken::Kind::Sprite) {
            // With no aspect callback, or a result that is not positive, the sprite is square. At
            // line height 20, scale 1.2 and aspect 2 its width is 48.
            const float aspect = m.spriteAspect ? m.spriteAspect(token.content) : 1.0f;
            w = m.lineHeight * m.spriteScale * (aspect > 0 ? aspect : 1.0f);
        }
        // The widest piece that cannot be broken, sprites included; FitText uses it to tell
        // whether wrapping alone can meet the width.
        if (token.kind != TextToken::Kind::Space) block.widestWord = std::max(block.widestWord, w);
        Line* line = &lines.back();
        // A `maxWidth` of 0 turns wrapping off. Spaces never start a line by themselves; they may
        // run past the limit and are trimmed. With a limit of 100, a word of 60, a space of 5 and
        // a word of 50 make 115, so the second word moves down.
        if (maxWidth > 0 && token.kind != TextToken::Kind::Space && line->width + w > maxWidth) {
            TrimLine(*line);
            // A line left empty is reused, so a word wider than the limit gets no blank line above
            // it. The pointer is taken again because growing the vector may move its lines.
            if (!line->pieces.empty()) line = &lines.emplace_back();
        }
        line->pieces.push_back({token.kind, token.content, w, color});
        line->width += w;
    }
    // Every line is trimmed and measured before any is placed, because alignment is relative to
    // the widest line. In a block of 100, a line of 60 starts at 20 when centred and at 40 when
    // right-aligned.
    for (Line& line : lines) {
        TrimLine(line);
        block.width = std::max(block.width, line.width);
    }
    float y = 0;
    for (const Line& line : lines) {
        float x = 0;
        if (align == Text::Align::Center) x = (block.width - line.width) / 2;
        if (align == Text::Align::Right) x = block.width - line.width;
        EmitLine(line, x, y, m, block);
        y += m.lineHeight;
    }
    block.height = y;
    return block;
}

TextBlock FitText(const std::vector<TextToken>& tokens, const MetricsAtSize& metricsAt, int& px,
                  float maxW, float maxH, Text::Align align, bool wrap) {
    TextBlock block;
    // A smaller font can change where lines break, so each new size is laid out again, at most
    // four times. `px` is lowered in place for the caller.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::optional<TextMetrics> metrics = metricsAt(px);
        // Without metrics for this size the result is an empty block, and `px` stays at the size
        // that was tried.
        if (!metrics) return {};
        block = LayoutText(tokens, *metrics, wrap ? maxW : 0, align);
        // When wrapping, only the widest unbreakable piece has to fit the width; otherwise the
        // whole line does.
        const float widest = wrap ? block.widestWord : block.width;
        // The height may exceed `maxH` by a share of one line height before the text is shrunk.
        const float tallest = maxH + LINE_GAP_SLACK * metrics->lineHeight;
        float fit = 1;
        if (maxW > 0 && widest > maxW) fit = std::min(fit, maxW / widest);
        if (maxH > 0 && block.height > tallest) fit = std::min(fit, tallest / block.height);
        // At the minimum size the block is accepted even if it is still too large.
        if (fit >= 0.999f || px <= MIN_FONT_PIXELS) break;
        // Rounding down makes each pass at least one pixel smaller, down to the minimum: a size of
        // 40 with a width of 130 against a limit of 100 gives 30.
        px = std::max(MIN_FONT_PIXELS, static_cast<int>(std::floor(static_cast<float>(px) * fit)));
    }
    return block;
}

}  // namespace Kestrix
