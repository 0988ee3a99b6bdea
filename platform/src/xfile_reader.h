// Reads a DirectX .X file (text or binary, plain or MSZIP-compressed) into a
// tree of data objects. No Direct3D here: the mesh builder walks the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xfile {

// Deepest nesting of data objects accepted; real files stay far below it.
constexpr int kMaxDepth = 64;
// Largest decompressed body accepted from a compressed file: far above any
// model the game ships, and low enough that a lying header cannot make the
// reader and the parse behind it take gigabytes.
constexpr size_t kMaxInflatedSize = size_t(64) << 20;

struct Object;

// A child of a data object: either an object written inline or a reference
// ({ Name }) to one written elsewhere in the file.
struct Child {
    std::unique_ptr<Object> object;
    std::string reference;
};

struct Object {
    std::string type;  // the template's identifier as written (Mesh, Frame, ...)
    std::string name;  // optional object name
    // Every number of the object's own data in file order; integers and
    // floats alike (a DWORD is exact in a double). Separators are dropped,
    // which is how both encodings flatten arrays of structures.
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::vector<Child> children;
};

struct Document {
    std::vector<std::unique_ptr<Object>> objects;  // top-level data objects
};

// Parses a whole file held in memory. Templates are skipped. Returns false,
// with a short reason in *error when given, on any malformed input.
bool ReadDocument(const uint8_t* data, size_t size, Document& doc, std::string* error);

// Undoes MSZIP compression: `data` is what follows the 16-byte header (the
// total-size DWORD, then the blocks). The output is the body after the
// header. Exposed for tests.
bool InflateMsZip(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                  std::string* error);

}  // namespace xfile
