// Writes small .X files for the tests, in every encoding, from one
// description, so that the same mesh can be read back from each of them.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace xtest {

// Builds .X files in memory, so that a test states its content once and picks one of five
// encodings. A Writer gathers the body through chained calls; Finish then puts the matching
// 16-byte header in front and, for the two zip kinds, passes the body through Compress first. The
// Writer and Finish must be given matching encodings, because the body carries no mark of its own
// kind. CubeFile runs that whole path and serves as the sample mesh.
enum class Encoding { Text, Binary, Binary64, TextZip, BinaryZip };

inline const char* EncodingName(Encoding e) {
    switch (e) {
    case Encoding::Text: return "text";
    case Encoding::Binary: return "binary";
    case Encoding::Binary64: return "binary64";
    case Encoding::TextZip: return "tzip";
    case Encoding::BinaryZip: return "bzip";
    }
    return "?";
}

// Each call appends to the output at once, so calls must come in file order. Nesting is not
// tracked: the caller has to match every Open with a Close.
class Writer {
public:
    // Both zip kinds are written here as plain text or tokens, since compression happens later in
    // Finish. Only Binary64 stores its floats as doubles.
    explicit Writer(Encoding e) : binary_(e == Encoding::Binary || e == Encoding::Binary64 || e == Encoding::BinaryZip),
                                  doubles_(e == Encoding::Binary64) {}

    Writer& Template(const std::string& name) {
        if (binary_) {
            Token(31);
            Name(name);
            Token(10);
            Token(41);  // DWORD
            Name("count");
            Token(20);
            Token(11);
        } else {
            out_ += "template " + name + " {\n <01234567-89ab-cdef-0123-456789abcdef>\n DWORD count;\n [...]\n}\n";
        }
        return *this;
    }
    Writer& Open(const std::string& type, const std::string& name = "") {
        if (binary_) {
            Name(type);
            if (!name.empty()) Name(name);
            Token(10);
        } else {
            out_ += type + (name.empty() ? "" : " " + name) + " {\n";
        }
        return *this;
    }
    Writer& Close() {
        if (binary_) Token(11);
        else out_ += "}\n";
        return *this;
    }
    // Text puts commas between values and one semicolon after the last, so {1, 2} gives "1,2;".
    // Binary writes the count before the values. An empty list adds nothing in text, but a token
    // and a zero count in binary.
    Writer& Ints(const std::vector<uint32_t>& v) {
        if (binary_) {
            Token(6);
            Dword(uint32_t(v.size()));
            for (uint32_t x : v) Dword(x);
        } else {
            for (size_t i = 0; i < v.size(); ++i) out_ += std::to_string(v[i]) + (i + 1 < v.size() ? "," : ";\n");
        }
        return *this;
    }
    Writer& Floats(const std::vector<double>& v) {
        if (binary_) {
            Token(7);
            Dword(uint32_t(v.size()));
            for (double d : v) {
                if (doubles_) {
                    uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    // Low half first, then high half, so the eight bytes come out in little-endian
                    // order like the other values.
                    Dword(uint32_t(bits));
                    Dword(uint32_t(bits >> 32));
                } else {
                    float f = float(d);
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    Dword(bits);
                }
            }
        } else {
            char buf[64];
            for (size_t i = 0; i < v.size(); ++i) {
                // Nine significant digits are enough to bring a float back exactly, so text and
                // binary files can yield the same values. Each value ends in a semicolon and the
                // last in two: {1, 0} gives "1;0;;".
                std::snprintf(buf, sizeof buf, "%.9g%s", v[i], i + 1 < v.size() ? ";" : ";;\n");
                out_ += buf;
            }
        }
        return *this;
    }
    Writer& String(const std::string& s) {
        if (binary_) {
            Token(2);
            Dword(uint32_t(s.size()));
            out_ += s;
            Token(20);
        } else {
            // Nothing is escaped, so the string must not contain a quote.
            out_ += "\"" + s + "\";\n";
        }
        return *this;
    }
    Writer& Reference(const std::string& name) {
        if (binary_) {
            Token(10);
            Name(name);
            Token(11);
        } else {
            out_ += "{ " + name + " }\n";
        }
        return *this;
    }
    const std::string& Body() const { return out_; }

private:
    bool binary_;
    bool doubles_;
    std::string out_;

    void Token(uint16_t t) {
        // Bytes are split by shifting, low one first, so the file is the same whatever the host's
        // byte order.
        out_ += char(t & 0xff);
        out_ += char(t >> 8);
    }
    void Dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_ += char((v >> (8 * i)) & 0xff);
    }
    void Name(const std::string& s) {
        Token(1);
        Dword(uint32_t(s.size()));
        out_ += s;
    }
};

// MSZIP: blocks of raw deflate, each primed with the output before it.
inline std::string Compress(const std::string& body, size_t blockSize = 32768) {
    std::string out;
    // The stored total is the unpacked size plus the 16 header bytes that Finish adds.
    uint32_t total = uint32_t(body.size() + 16);
    for (int i = 0; i < 4; ++i) out += char((total >> (8 * i)) & 0xff);
    for (size_t pos = 0; pos < body.size(); pos += blockSize) {
        size_t n = std::min(blockSize, body.size() - pos);
        z_stream zs{};
        // Negative window bits ask zlib for raw deflate, without its own header and checksum.
        deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (pos > 0) {
            // The dictionary is the unpacked text just before this block, at most the 32768 bytes
            // that deflate can look back on. It must be set before any input is compressed, and a
            // reader needs the same bytes to unpack the block.
            size_t dict = std::min<size_t>(pos, 32768);
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(body.data() + pos - dict), uInt(dict));
        }
        // deflateBound gives the worst case, which lets the single Z_FINISH call below complete
        // the block.
        std::vector<unsigned char> packed(deflateBound(&zs, uLong(n)) + 16);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + pos));
        zs.avail_in = uInt(n);
        zs.next_out = packed.data();
        zs.avail_out = uInt(packed.size());
        deflate(&zs, Z_FINISH);
        size_t packedSize = packed.size() - zs.avail_out;
        deflateEnd(&zs);
        // The packed size counts the two bytes of "CK" as well. Both sizes are 16 bits wide, so
        // blockSize must be small enough for each to stay under 65536.
        uint16_t raw16 = uint16_t(n), packed16 = uint16_t(packedSize + 2);
        out += char(raw16 & 0xff);
        out += char(raw16 >> 8);
        out += char(packed16 & 0xff);
        out += char(packed16 >> 8);
        out += "CK";
        out.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    }
    return out;
}

inline std::string Finish(Encoding e, const std::string& body) {
    switch (e) {
    case Encoding::Text: return "xof 0303txt 0032" + body;
    case Encoding::Binary: return "xof 0303bin 0032" + body;
    case Encoding::Binary64: return "xof 0302bin 0064" + body;
    case Encoding::TextZip: return "xof 0303tzip0032" + Compress(body);
    case Encoding::BinaryZip: return "xof 0303bzip0032" + Compress(body);
    }
    return body;
}

// A unit cube of eight corners, each face a quad with its own normal, two
// materials alternating by face (one referenced, one inline), under a
// frame. Corner i has x, y, z from bits 0, 1, 2. Faces are clockwise seen
// from outside, as Direct3D draws front faces.
inline std::string CubeFile(Encoding e) {
    Writer w(e);
    // A template ahead of the data makes a reader get past a block that holds no mesh.
    w.Template("Unused");
    w.Open("Material", "Red").Floats({1, 0, 0, 1}).Floats({8}).Floats({0.5, 0.5, 0.5}).Floats({0, 0, 0});
    w.Open("TextureFilename").String("red.bmp").Close();
    w.Close();
    w.Open("Frame", "Root");
    w.Open("FrameTransformMatrix").Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Close();
    w.Open("Mesh", "Cube");
    std::vector<double> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(i & 1 ? 1 : -1);
        corners.push_back(i & 2 ? 1 : -1);
        corners.push_back(i & 4 ? 1 : -1);
    }
    w.Ints({8}).Floats(corners);
    // -z, +z, -x, +x, -y, +y
    w.Ints({6, 4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5, 4, 0, 1, 5, 4, 4, 2, 6, 7, 3});
    w.Open("MeshNormals").Ints({6}).Floats({-1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1});
    // Normals are listed from -x to +z but faces start with -z, so this list maps between them:
    // face 0 uses normal 4, which is (0,0,-1).
    w.Ints({6, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 4, 0, 0, 0, 0, 4, 1, 1, 1, 1, 4, 2, 2, 2, 2, 4, 3, 3, 3, 3});
    w.Close();
    std::vector<double> uv;
    for (int i = 0; i < 8; ++i) {
        uv.push_back(i & 1 ? 1 : 0);
        // The second coordinate runs against y, so corner 0 gets (0,1) and corner 3 gets (1,0).
        uv.push_back(i & 2 ? 0 : 1);
    }
    w.Open("MeshTextureCoords").Ints({8}).Floats(uv).Close();
    // Two materials, six faces, then one material number per quad. The materials must follow in
    // that order: Red is 0 and Blue is 1.
    w.Open("MeshMaterialList").Ints({2, 6, 0, 1, 0, 1, 0, 1});
    w.Reference("Red");
    w.Open("Material", "Blue").Floats({0, 0, 1, 1}).Floats({4}).Floats({0, 0, 0}).Floats({0, 0, 0}).Close();
    w.Close();
    w.Close();  // Mesh
    w.Close();  // Frame
    return Finish(e, w.Body());
}

}  // namespace xtest
