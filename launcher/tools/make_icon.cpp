// Packs square RGBA PNG pictures into one Windows icon file: 32-bit colour bitmaps with their
// transparency mask for the small sizes, the PNG itself for 256 pixels.
//   zf-launcher-icon OUT.ico 16.png 24.png ... 256.png
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The most significant byte comes first, as PNG stores its numbers. The casts widen each byte
// before shifting, so a high first byte cannot run into the sign bit of an int. The caller must
// ensure four readable bytes.
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void le16(Bytes& out, unsigned v) {
    out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
}
void le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct Picture {
    unsigned size = 0;
    Bytes png;   // the file as it is
    Bytes rgba;  // top-down, 4 bytes a pixel
};

// A path that cannot be opened gives an empty buffer, which the signature check then rejects like
// any other file that is not a PNG.
Picture readPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Picture pic;
    pic.png.assign(std::istreambuf_iterator<char>(in), {});
    const Bytes& f = pic.png;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes hold the 8-byte signature and a whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4.
    if (f.size() < 33 || !std::equal(signature, signature + 8, f.begin()))
        throw std::runtime_error(path + ": not a PNG file");
    unsigned width = 0, height = 0;
    Bytes idat;
    for (std::size_t at = 8; at + 12 <= f.size();) {
        const std::uint32_t len = be32(&f[at]);
        const std::string type(f.begin() + at + 4, f.begin() + at + 8);
        if (at + 12 + len > f.size()) throw std::runtime_error(path + ": cut-off chunk");
        const unsigned char* data = &f[at + 8];
        if (type == "IHDR") {
            width = be32(data);
            height = be32(data + 4);
            if (data[8] != 8 || data[9] != 6 || data[12] != 0)
                throw std::runtime_error(path + ": needs 8-bit RGBA without interlacing");
        } else if (type == "IDAT") {
            // The IDAT chunks are consecutive pieces of one zlib stream, so they must be joined in
            // file order before inflating.
            idat.insert(idat.end(), data, data + len);
        }
        at += 12 + len;
    }
    // Width stays 0 when no IHDR was found, so that case ends here too. The upper limit also
    // bounds the buffers allocated below.
    if (width == 0 || width != height || width > 256)
        throw std::runtime_error(path + ": needs a square of 1 to 256 pixels");
    pic.size = width;
    const std::size_t stride = std::size_t(width) * 4;
    // Each row is preceded by one filter byte: 16 pixels give 16 rows of 65 bytes, 1040 in all.
    Bytes raw((stride + 1) * height);
    uLongf rawLen = raw.size();
    // rawLen goes in as the capacity and comes back as the bytes produced, so a stream that is too
    // short is refused as well.
    if (uncompress(raw.data(), &rawLen, idat.data(), idat.size()) != Z_OK || rawLen != raw.size())
        throw std::runtime_error(path + ": damaged picture data");
    pic.rgba.assign(stride * height, 0);
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* src = &raw[y * (stride + 1) + 1];
        unsigned char* row = &pic.rgba[y * stride];
        const unsigned char* up = y ? row - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // Neighbours in the same channel, already restored: a is left, b above, c above left.
            // Those outside the picture count as 0. This is why rows and bytes must be processed
            // in ascending order.
            const int a = x >= 4 ? row[x - 4] : 0, b = up ? up[x] : 0,
                      c = (up && x >= 4) ? up[x - 4] : 0;
            int v = src[x];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    // Paeth filter: takes the neighbour closest to a + b - c, ties going to a,
                    // then b. With a=10, b=20, c=12, p is 18 and the distances are 8, 2 and 6, so
                    // b is added.
                    v += (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    throw std::runtime_error(path + ": unknown row filter");
            }
            // The sum wraps modulo 256, as PNG filters require: 250 + 10 is stored as 4.
            row[x] = static_cast<unsigned char>(v);
        }
    }
    return pic;
}

// BITMAPINFOHEADER (twice the height: colour, then mask), BGRA rows bottom-up, then the mask.
Bytes bitmapImage(const Picture& pic) {
    const unsigned n = pic.size;
    // One bit a pixel, rounded up to whole 32-bit words: 48 pixels take 8 bytes a row, not 6.
    const std::size_t maskStride = ((n + 31) / 32) * 4;
    Bytes out;
    le32(out, 40);
    le32(out, n);
    le32(out, n * 2);
    le16(out, 1);
    le16(out, 32);
    le32(out, 0);
    le32(out, static_cast<std::uint32_t>(n * n * 4 + maskStride * n));
    for (int i = 0; i < 4; ++i) le32(out, 0);
    // The test compares before decrementing, so the unsigned y runs from n - 1 down to 0 inside
    // the body.
    for (unsigned y = n; y-- > 0;)
        for (unsigned x = 0; x < n; ++x) {
            const unsigned char* p = &pic.rgba[(std::size_t(y) * n + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    for (unsigned y = n; y-- > 0;) {
        Bytes row(maskStride, 0);
        // A set bit marks a fully transparent pixel, the leftmost in the highest bit: x = 10 sets
        // 0x20 in byte 1. Partly transparent pixels stay clear and rely on their alpha byte.
        for (unsigned x = 0; x < n; ++x)
            if (pic.rgba[(std::size_t(y) * n + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.ico PNG...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<Picture> pictures;
        std::vector<Bytes> images;
        // Both vectors grow together, so one index serves both below. All input is converted
        // before the output is opened, so a bad PNG leaves an existing icon untouched.
        for (int i = 2; i < argc; ++i) {
            pictures.push_back(readPng(argv[i]));
            images.push_back(pictures.back().size == 256 ? pictures.back().png
                                                         : bitmapImage(pictures.back()));
        }
        Bytes ico;
        le16(ico, 0);
        le16(ico, 1);
        le16(ico, static_cast<unsigned>(images.size()));
        // Image data starts after the 6-byte header and one 16-byte entry per image: 54 for three
        // images.
        std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            const unsigned n = pictures[i].size;
            // Width and height have one byte each, and 0 stands for 256.
            ico.push_back(static_cast<unsigned char>(n == 256 ? 0 : n));
            ico.push_back(static_cast<unsigned char>(n == 256 ? 0 : n));
            ico.push_back(0);
            ico.push_back(0);
            le16(ico, 1);
            le16(ico, 32);
            le32(ico, static_cast<std::uint32_t>(images[i].size()));
            le32(ico, offset);
            offset += static_cast<std::uint32_t>(images[i].size());
        }
        // Must keep the order of the entries, whose offsets were summed in that sequence.
        for (const auto& img : images) ico.insert(ico.end(), img.begin(), img.end());
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(ico.data()),
                  static_cast<std::streamsize>(ico.size()));
        // Flushing forces buffered bytes out before the check, which also catches a failed open or
        // write.
        if (!out.flush()) throw std::runtime_error(std::string(argv[1]) + ": cannot write");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zf-launcher-icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
