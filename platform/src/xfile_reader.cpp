// The .X file reader: header, MSZIP inflation, the two token encodings and
// the data-object grammar they share.
#include "xfile_reader.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace xfile {
namespace {

// Returns false in every case, so a caller can report and leave in one statement. A null error
// pointer just drops the reason.
bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Built byte by byte, so the result depends neither on the host's byte order nor on alignment: 78
// 56 34 12 reads as 0x12345678. The caller must already have checked that four bytes are there.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// ---------------------------------------------------------------- tokens

enum class Tok {
    End,
    Name,
    String,
    Number,
    NumberList,  // binary integer or float list
    Guid,
    OBrace,
    CBrace,
    Template,
    Other,  // punctuation and type keywords, met only inside templates
    Error,
};

// Binary token codes.
enum : uint16_t {
    kBinName = 1,
    kBinString = 2,
    kBinInteger = 3,
    kBinGuid = 5,
    kBinIntegerList = 6,
    kBinFloatList = 7,
    kBinOBrace = 10,
    kBinCBrace = 11,
    kBinOParen = 12,
    kBinSemicolon = 20,
    kBinTemplate = 31,
    kBinFirstKeyword = 40,
    kBinLastKeyword = 53,
};

// How the raw bytes of the last NumberList are to be decoded; the element width is 8 bytes for
// Float64 and 4 for the other two.
enum class ListKind { Int32, Float32, Float64 };

// Character classes of the text encoding: separators and blanks between
// tokens, single-character delimiters, and everything that makes up a word
// (a name or a number).
enum CharClass : uint8_t { kWord, kBlank, kDelimiter };
// A byte in neither list below stays a word byte, which includes '-', '.', '#', '/' and everything
// above 127. Since ';' and ',' are blanks, "1;2;," yields just two numbers.
struct ClassTable {
    uint8_t c[256];
    constexpr ClassTable() : c() {
        for (int i = 0; i < 256; ++i) c[i] = kWord;
        for (uint8_t b : {' ', '\t', '\n', '\r', '\f', '\v', '\0', ';', ','}) c[b] = kBlank;
        for (uint8_t b : {'{', '}', '<', '>', '"', '[', ']', '(', ')'}) c[b] = kDelimiter;
    }
};
constexpr ClassTable kClasses{};

// Hands out one token per call to Next. The text and listData payloads point into the input
// buffer, so that buffer must outlive the lexer, and a caller copies what it wants to keep before
// the next call. Only the payload that belongs to the returned token is meaningful; the other
// fields may hold values from earlier tokens.
class Lexer {
public:
    Lexer(const uint8_t* data, size_t size, bool binary, bool doubles)
        : p_(data), end_(data + size), binary_(binary), doubles_(doubles) {}

    Tok Next() { return binary_ ? NextBinary() : NextText(); }

    // Payload of the last token.
    std::string_view text;  // Name, String
    double number = 0;      // Number
    const uint8_t* listData = nullptr;
    size_t listCount = 0;
    ListKind listKind = ListKind::Int32;
    const char* error = "malformed token";

    // Decodes the list that the last NumberList token described. It does no bounds check of its
    // own: NextBinary has already verified that listCount elements fit in the input.
    void AppendList(std::vector<double>& out) const {
        out.reserve(out.size() + listCount);
        const uint8_t* q = listData;
        switch (listKind) {
        case ListKind::Int32:
            // Integers are taken as unsigned, so FF FF FF FF becomes 4294967295 and not -1.
            for (size_t i = 0; i < listCount; ++i, q += 4) out.push_back(Le32(q));
            break;
        case ListKind::Float32:
            for (size_t i = 0; i < listCount; ++i, q += 4) {
                uint32_t bits = Le32(q);
                float f;
                // Copying the bits reinterprets them without breaking the aliasing rules:
                // 0x3F800000 becomes 1.0.
                std::memcpy(&f, &bits, 4);
                out.push_back(f);
            }
            break;
        case ListKind::Float64:
            for (size_t i = 0; i < listCount; ++i, q += 8) {
                // The low half comes first in the file, so the second DWORD supplies the upper 32
                // bits.
                uint64_t bits = uint64_t(Le32(q)) | (uint64_t(Le32(q + 4)) << 32);
                double d;
                std::memcpy(&d, &bits, 8);
                out.push_back(d);
            }
            break;
        }
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool binary_;
    bool doubles_;

    // Bytes not yet consumed. p_ never passes end_, so the subtraction cannot wrap, and the length
    // checks below rely on that.
    size_t Left() const { return size_t(end_ - p_); }

    Tok Bad(const char* why) {
        error = why;
        return Tok::Error;
    }


    // Skips blanks and comments, then lets the first byte decide the token. Delimiters are handled
    // in the switch, so whatever reaches the code after it starts with a word byte and consumes at
    // least one.
    Tok NextText() {
        for (;;) {
            while (p_ < end_ && kClasses.c[*p_] == kBlank) ++p_;
            if (p_ == end_) return Tok::End;
            uint8_t c = *p_;
            // Comments are recognised only where a token could start. Inside a word both marks are
            // ordinary bytes, so "a//b" is a single name.
            if (c == '#' || (c == '/' && Left() > 1 && p_[1] == '/')) {
                const void* nl = std::memchr(p_, '\n', Left());
                // A comment on a last line without a newline runs to the end of the input.
                p_ = nl ? static_cast<const uint8_t*>(nl) + 1 : end_;
                continue;
            }
            break;
        }
        uint8_t c = *p_;
        switch (c) {
        case '{':
            ++p_;
            return Tok::OBrace;
        case '}':
            ++p_;
            return Tok::CBrace;
        case '[': case ']': case '(': case ')': case '>':
            ++p_;
            return Tok::Other;
        case '<': {
            // The closing bracket must lie within 64 bytes, counting the opening one, so a stray
            // '<' cannot swallow a large part of the file. The id itself is dropped.
            const void* close = std::memchr(p_, '>', std::min<size_t>(Left(), 64));
            if (!close) return Bad("unterminated guid");
            p_ = static_cast<const uint8_t*>(close) + 1;
            return Tok::Guid;
        }
        case '"': {
            const uint8_t* start = p_ + 1;
            // The next quote ends the string: there are no escapes, and line breaks, braces and
            // separators inside are kept as they are.
            const void* close = std::memchr(start, '"', size_t(end_ - start));
            if (!close) return Bad("unterminated string");
            text = std::string_view(reinterpret_cast<const char*>(start),
                                    size_t(static_cast<const uint8_t*>(close) - start));
            p_ = static_cast<const uint8_t*>(close) + 1;
            return Tok::String;
        }
        default:
            break;
        }
        const uint8_t* start = p_;
        // Fast path for plain decimals. When it returns null, p_ has not moved and the whole word
        // is scanned again below.
        if ((c >= '0' && c <= '9') || c == '-') {
            if (const uint8_t* after = ShortDecimal(p_)) {
                p_ = after;
                return Tok::Number;
            }
        }
        while (p_ < end_ && kClasses.c[*p_] == kWord) ++p_;
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        text = std::string_view(first, size_t(last - first));
        // A word that merely begins like a number falls through to Name: "3DMesh" stops parsing at
        // the 'D', and "1e999" is out of a double's range.
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            if (ParseNumber(first, last)) return Tok::Number;
        }
        return Tok::Name;
    }

    // Nearly every number in a mesh is an index or a short decimal such as
    // -0.492126: with at most 15 digits it is exact in a double before the
    // point is placed, and one division by an exact power of ten rounds it
    // correctly. Reads one at p and returns the end of the word, or null
    // when the word is anything else.
    const uint8_t* ShortDecimal(const uint8_t* q) {
        static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        bool negative = *q == '-';
        if (negative) ++q;
        uint64_t mantissa = 0;
        int digits = 0, fraction = 0;
        // Leading zeros count as digits too. Stopping at 16 keeps the mantissa far from
        // overflowing and still lets the test below tell that the word was too long.
        while (q < end_ && *q >= '0' && *q <= '9' && digits < 16) {
            mantissa = mantissa * 10 + uint64_t(*q++ - '0');
            ++digits;
        }
        if (q < end_ && *q == '.') {
            ++q;
            while (q < end_ && *q >= '0' && *q <= '9' && digits < 16) {
                mantissa = mantissa * 10 + uint64_t(*q++ - '0');
                ++digits;
                ++fraction;
            }
        }
        // Turns away a lone "-", more than 15 digits, and words that go on, such as "1e5" or
        // "1.2.3". With at most 15 digits, fraction is a valid index into kPow10.
        if (digits == 0 || digits > 15 || (q < end_ && kClasses.c[*q] == kWord)) return nullptr;
        // For -0.492126 the mantissa is 492126 and fraction is 6, so this gives 492126 / 1e6 =
        // 0.492126, negated on the next line. Negating the double rather than the integer keeps
        // the sign of "-0".
        double v = double(mantissa) / kPow10[fraction];
        number = negative ? -v : v;
        return q;
    }

    bool ParseNumber(const char* first, const char* last) {
        // std::from_chars does not accept a leading plus sign, so it is stepped over here.
        const char* q = (*first == '+') ? first + 1 : first;
        double d = 0;
        auto [ptr, ec] = std::from_chars(q, last, d);
        // The whole word has to be consumed. On failure number keeps its old value and the caller
        // treats the word as a name.
        if (ec != std::errc() || ptr != last) return false;
        number = d;
        return true;
    }

    Tok NextBinary() {
        for (;;) {
            // The input may end only between tokens; a single leftover byte is an error.
            if (p_ == end_) return Tok::End;
            if (Left() < 2) return Bad("truncated token");
            uint16_t t = Le16(p_);
            p_ += 2;
            switch (t) {
            case kBinName:
            case kBinString: {
                if (Left() < 4) return Bad("truncated name");
                uint32_t n = Le32(p_);
                p_ += 4;
                // Comparing the length with what is left, before moving p_, means a huge count
                // cannot push the pointer past the buffer.
                if (n > Left()) return Bad("name longer than the file");
                text = std::string_view(reinterpret_cast<const char*>(p_), n);
                p_ += n;
                return t == kBinName ? Tok::Name : Tok::String;
            }
            case kBinInteger:
                if (Left() < 4) return Bad("truncated integer");
                number = Le32(p_);
                p_ += 4;
                return Tok::Number;
            case kBinGuid:
                if (Left() < 16) return Bad("truncated guid");
                p_ += 16;
                return Tok::Guid;
            case kBinIntegerList:
            case kBinFloatList: {
                if (Left() < 4) return Bad("truncated list");
                uint32_t n = Le32(p_);
                p_ += 4;
                size_t width = 4;
                listKind = ListKind::Int32;
                if (t == kBinFloatList) {
                    // The header's float size affects float lists only; integer lists are 4 bytes
                    // per element either way.
                    width = doubles_ ? 8 : 4;
                    listKind = doubles_ ? ListKind::Float64 : ListKind::Float32;
                }
                // Dividing avoids a product that could overflow: with 100 bytes left and 8-byte
                // elements, at most 12 are accepted.
                if (n > Left() / width) return Bad("list longer than the file");
                listData = p_;
                listCount = n;
                p_ += size_t(n) * width;
                return Tok::NumberList;
            }
            case kBinOBrace:
                return Tok::OBrace;
            case kBinCBrace:
                return Tok::CBrace;
            // Separators are skipped as the text encoding skips them, so the parser sees the same
            // token stream from both.
            case 19:  // comma
            case kBinSemicolon:
                continue;
            case kBinTemplate:
                return Tok::Template;
            default:
                // Codes 12 to 18 and 40 to 53 arrive here. SkipTemplate passes over them, while
                // ParseObjectBody rejects them.
                if ((t >= kBinOParen && t < kBinSemicolon) || (t >= kBinFirstKeyword && t <= kBinLastKeyword))
                    return Tok::Other;
                return Bad("unknown binary token");
            }
        }
    }
};

// ---------------------------------------------------------------- grammar

class Parser {
public:
    Parser(Lexer& lex, std::string* error) : lex_(lex), error_(error) {}

    // Reads top-level objects until the input ends. On failure, the objects completed so far
    // remain in doc and the caller has to clear them.
    bool ParseFile(Document& doc) {
        for (;;) {
            Tok t = lex_.Next();
            if (t == Tok::End) return true;
            if (t == Tok::Error) return Fail(error_, lex_.error);
            // The binary encoding has its own token for the keyword, whereas in text it arrives as
            // an ordinary name.
            if (t == Tok::Template || (t == Tok::Name && lex_.text == "template")) {
                if (!SkipTemplate()) return false;
                continue;
            }
            if (t != Tok::Name) return Fail(error_, "expected a data object");
            auto obj = std::make_unique<Object>();
            obj->type.assign(lex_.text);
            if (!ParseObjectBody(*obj, 1)) return false;
            doc.objects.push_back(std::move(obj));
        }
    }

private:
    Lexer& lex_;
    std::string* error_;

    // Discards a template by counting braces until the first one is closed. Braces inside a quoted
    // string do not count, because the lexer returns the string as one token.
    bool SkipTemplate() {
        if (lex_.Next() != Tok::Name) return Fail(error_, "template without a name");
        if (lex_.Next() != Tok::OBrace) return Fail(error_, "template without a body");
        int depth = 1;
        while (depth > 0) {
            switch (lex_.Next()) {
            case Tok::OBrace:
                if (++depth > kMaxDepth) return Fail(error_, "template nested too deeply");
                break;
            case Tok::CBrace:
                --depth;
                break;
            case Tok::End:
                return Fail(error_, "unterminated template");
            case Tok::Error:
                return Fail(error_, lex_.error);
            default:
                break;
            }
        }
        return true;
    }

    // The type name has been read; reads [name] { ... }.
    bool ParseObjectBody(Object& obj, int depth) {
        // Bounds the recursion, and with it stack use: a top-level object has depth 1, so level 64
        // is accepted and level 65 refused.
        if (depth > kMaxDepth) return Fail(error_, "objects nested too deeply");
        Tok t = lex_.Next();
        if (t == Tok::Name) {
            obj.name.assign(lex_.text);
            t = lex_.Next();
        }
        if (t == Tok::Error) return Fail(error_, lex_.error);
        if (t != Tok::OBrace) return Fail(error_, "expected { after a data object's name");
        for (;;) {
            t = lex_.Next();
            switch (t) {
            case Tok::CBrace:
                return true;
            case Tok::Guid:
                break;  // the object's class id: the identifier is enough
            case Tok::Number:
                obj.numbers.push_back(lex_.number);
                break;
            case Tok::NumberList:
                // A list lands in the same vector as single numbers, so a consumer cannot tell,
                // and need not care, how the values were split into tokens.
                lex_.AppendList(obj.numbers);
                break;
            case Tok::String:
                obj.strings.emplace_back(lex_.text);
                break;
            // An inline child starts with its type name, so a bare brace here opens a reference: {
            // Name }, { Name guid } or { guid }. The last form leaves a Child with a null object
            // and an empty reference, which code walking the tree must expect.
            case Tok::OBrace: {
                Child ref;
                Tok r = lex_.Next();
                if (r == Tok::Name) {
                    ref.reference.assign(lex_.text);
                    r = lex_.Next();
                    if (r == Tok::Guid) r = lex_.Next();
                } else if (r == Tok::Guid) {
                    r = lex_.Next();
                } else {
                    return Fail(error_, r == Tok::Error ? lex_.error : "malformed reference");
                }
                if (r != Tok::CBrace) return Fail(error_, r == Tok::Error ? lex_.error : "unterminated reference");
                obj.children.push_back(std::move(ref));
                break;
            }
            // An inline child, parsed recursively. It is added only once complete, in file order
            // among the references; its position relative to the parent's numbers is not recorded.
            case Tok::Name: {
                Child child;
                child.object = std::make_unique<Object>();
                child.object->type.assign(lex_.text);
                if (!ParseObjectBody(*child.object, depth + 1)) return false;
                obj.children.push_back(std::move(child));
                break;
            }
            case Tok::End:
                return Fail(error_, "unterminated data object");
            case Tok::Error:
                return Fail(error_, lex_.error);
            default:
                return Fail(error_, "unexpected token in a data object");
            }
        }
    }
};

}  // namespace

// Each block is a 16-bit unpacked size, a 16-bit packed size, the signature "CK" and raw deflate
// data. Blocks are read until the promised size is reached; anything after that is ignored.
bool InflateMsZip(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    if (size < 4) return Fail(error, "compressed file without its size");
    uint32_t total = Le32(data);
    if (total < 16) return Fail(error, "bad uncompressed size");
    // The stored total includes the 16-byte file header, which is not compressed. A total of
    // exactly 16 therefore succeeds with empty output and no block read.
    size_t body = total - 16;
    // Deflate cannot expand data by much more than 1032 to 1; a larger
    // claim is a lie, and the hard cap keeps memory bounded either way.
    if (body > kMaxInflatedSize || body / 1032 > size) return Fail(error, "uncompressed size too large");
    // Reserves at most 1 MiB up front, so a large claimed size costs memory only as blocks really
    // unpack.
    out.reserve(std::min<size_t>(body, size_t(1) << 20));

    z_stream zs{};
    // Negative window bits select raw deflate, without the zlib header and checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail(error, "inflate unavailable");
    // Frees zlib's state on every return below, including the error paths.
    struct Guard {
        z_stream* z;
        ~Guard() { inflateEnd(z); }
    } guard{&zs};

    size_t pos = 4;
    while (out.size() < body) {
        // Six bytes cover both sizes and the signature. The checks keep pos at or below size, so
        // the subtraction cannot wrap.
        if (size - pos < 6) return Fail(error, "truncated compressed block");
        size_t rawSize = Le16(data + pos);
        size_t packedSize = Le16(data + pos + 2);  // counts the signature
        if (data[pos + 4] != 'C' || data[pos + 5] != 'K') return Fail(error, "bad block signature");
        if (packedSize < 2 || packedSize > size - pos - 4) return Fail(error, "truncated compressed block");
        // An empty block would make no progress, and a larger one would overrun the promised body
        // size.
        if (rawSize == 0 || rawSize > body - out.size()) return Fail(error, "bad block size");
        if (inflateReset(&zs) != Z_OK) return Fail(error, "inflate failed");
        // Each block is its own deflate stream but may refer back to earlier output, so the last
        // 32 KiB are handed over as its dictionary. This has to follow inflateReset, which forgets
        // the previous window.
        if (!out.empty()) {
            size_t dict = std::min<size_t>(out.size(), 32768);
            if (inflateSetDictionary(&zs, out.data() + out.size() - dict, uInt(dict)) != Z_OK)
                return Fail(error, "inflate failed");
        }
        size_t start = out.size();
        // Resizing can move the buffer, so next_out is taken only afterwards.
        out.resize(start + rawSize);
        zs.next_in = const_cast<Bytef*>(data + pos + 6);
        zs.avail_in = uInt(packedSize - 2);
        zs.next_out = out.data() + start;
        zs.avail_out = uInt(rawSize);
        int rc = inflate(&zs, Z_FINISH);
        // The block must end its stream and fill exactly rawSize bytes; too little or too much
        // output counts as corruption.
        if (rc != Z_STREAM_END || zs.avail_out != 0) return Fail(error, "corrupt compressed block");
        // The packed size already includes the signature, so only the two size fields are added: a
        // packed size of 100 advances 104 bytes, of which 98 were deflate data.
        pos += 4 + packedSize;
    }
    return true;
}

bool ReadDocument(const uint8_t* data, size_t size, Document& doc, std::string* error) {
    doc.objects.clear();
    // The length test comes first, because the checks below read fixed offsets within the 16-byte
    // header: version at 4, format at 8, float size at 12.
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) return Fail(error, "not an .X file");
    if (std::memcmp(data + 4, "03", 2) != 0 ||
        (std::memcmp(data + 6, "02", 2) != 0 && std::memcmp(data + 6, "03", 2) != 0))
        return Fail(error, "unsupported .X version");
    bool binary = false, compressed = false;
    if (std::memcmp(data + 8, "txt ", 4) == 0) {
    } else if (std::memcmp(data + 8, "bin ", 4) == 0) {
        binary = true;
    } else if (std::memcmp(data + 8, "tzip", 4) == 0) {
        compressed = true;
    } else if (std::memcmp(data + 8, "bzip", 4) == 0) {
        binary = compressed = true;
    } else {
        return Fail(error, "unknown .X format");
    }
    bool doubles;
    if (std::memcmp(data + 12, "0032", 4) == 0)
        doubles = false;
    else if (std::memcmp(data + 12, "0064", 4) == 0)
        doubles = true;
    else
        return Fail(error, "unknown float size");

    // Declared outside the branch because the lexer reads straight from it. The finished document
    // holds copies, so the buffer can go when the function returns.
    std::vector<uint8_t> inflated;
    const uint8_t* body = data + 16;
    size_t bodySize = size - 16;
    if (compressed) {
        if (!InflateMsZip(body, bodySize, inflated, error)) return false;
        body = inflated.data();
        bodySize = inflated.size();
    }
    Lexer lex(body, bodySize, binary, doubles);
    Parser parser(lex, error);
    if (!parser.ParseFile(doc)) {
        // Drops the objects read before the error, so a failed call leaves an empty document.
        doc.objects.clear();
        return false;
    }
    return true;
}

}  // namespace xfile
