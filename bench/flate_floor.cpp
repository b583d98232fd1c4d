// The floor of reading an ASCII85 + Flate image: the ASCII85 text from OFFSET decoded and inflated by
// zlib itself, streaming, the samples thrown away; what no reader of such a file can undercut by much.
//   flate_floor FILE OFFSET   (prints the inflated byte count)
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// ASCII85 from the input, four bytes for each five digits ('z' for four zeros), blanks skipped, up to '~'.
struct Ascii85 {
    FILE* file;
    std::vector<uint8_t> text = std::vector<uint8_t>(1 << 20);
    size_t at = 0, end = 0;
    uint32_t group = 0;
    int digits = 0;
    bool done = false;

    int nextByte() {
        if (at == end) {
            end = std::fread(text.data(), 1, text.size(), file);
            at = 0;
            if (end == 0) return -1;
        }
        return text[at++];
    }

    // Decodes into out up to its capacity; the count written.
    size_t decode(uint8_t* out, size_t capacity) {
        size_t written = 0;
        while (!done && written + 4 <= capacity) {
            const int c = nextByte();
            if (c < 0 || c == '~') {
                // A last partial group of n digits gives n - 1 bytes.
                if (digits > 1) {
                    for (int i = digits; i < 5; ++i) group = group * 85 + 84;
                    for (int i = 0; i < digits - 1; ++i) out[written++] = uint8_t(group >> (24 - 8 * i));
                }
                done = true;
            } else if (c == 'z' && digits == 0) {
                for (int i = 0; i < 4; ++i) out[written++] = 0;
            } else if (c >= '!' && c <= 'u') {
                group = group * 85 + uint32_t(c - '!');
                if (++digits == 5) {
                    for (int i = 0; i < 4; ++i) out[written++] = uint8_t(group >> (24 - 8 * i));
                    group = 0;
                    digits = 0;
                }
            }
        }
        return written;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: flate_floor FILE OFFSET\n");
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr || std::fseek(file, std::atol(argv[2]), SEEK_SET) != 0) return 1;
    Ascii85 text{file};
    std::vector<uint8_t> compressed(1 << 16), samples(1 << 16);
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) return 1;
    uint64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            stream.next_in = compressed.data();
            stream.avail_in = uInt(text.decode(compressed.data(), compressed.size()));
            if (stream.avail_in == 0) break;
        }
        stream.next_out = samples.data();
        stream.avail_out = uInt(samples.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += samples.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    std::fclose(file);
    std::printf("%llu\n", static_cast<unsigned long long>(total));
    return status == Z_STREAM_END ? 0 : 1;
}
