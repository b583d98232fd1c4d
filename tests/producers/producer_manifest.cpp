/*
 * Turns the lines of a text manifest into ProducerFile records, and the bytes of P5, P6 and P7
 * images into HeldImage samples. producerFiles splits a line with fieldsOf and hands the fifth
 * field to parseExpectation; what it cannot read becomes a failure of the running test, and the
 * loop goes on to the next line. readHeldImage chooses by the second byte between readPam and the
 * headerNumber calls, then compares the sample count with the declared size.
 */
#include "tests/producers/producer_manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The separator is the three bytes " | ", so a bar without blanks stays inside its field. Empty
// fields are kept, and even an empty line gives one field. "a | b" finds the bar at 1 and goes on
// at 4.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find(" | ", start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 3;
    }
}

// Reads a kind, then what that kind needs: "within 2" sets a tolerance of 2. False means an
// unknown kind or a missing number; the record may be partly filled by then.
bool parseExpectation(const std::string& text, ProducerFile* file) {
    std::istringstream words(text);
    std::string kind;
    words >> kind;
    if (kind == "exact") {
        file->expectation = Expectation::Exact;
        return true;
    }
    if (kind == "within") {
        file->expectation = Expectation::Within;
        return bool(words >> file->tolerance);
    }
    if (kind == "preview") {
        file->expectation = Expectation::Preview;
    } else if (kind == "refused" && words >> file->refusal) {
        file->expectation = Expectation::Refused;
    } else {
        return false;
    }
    // Only preview and refused get here. The rest of the line is the reason, and it stays empty
    // when nothing follows.
    std::getline(words >> std::ws, file->reason);
    file->nextStep = file->reason.rfind("next step:", 0) == 0;
    return true;
}

// Skips blanks and comments of a PNM header, then reads one number.
bool headerNumber(const std::vector<uint8_t>& bytes, size_t* at, int32_t* value) {
    while (*at < bytes.size() && (isspace(bytes[*at]) || bytes[*at] == '#')) {
        // The comment loop stops on the newline itself, which the outer loop then skips as a
        // blank.
        if (bytes[*at] == '#') {
            while (*at < bytes.size() && bytes[*at] != '\n') ++*at;
        } else {
            ++*at;
        }
    }
    if (*at >= bytes.size() || !isdigit(bytes[*at])) return false;
    *value = 0;
    while (*at < bytes.size() && isdigit(bytes[*at])) *value = *value * 10 + (bytes[(*at)++] - '0');
    return true;
}

bool readPam(const std::vector<uint8_t>& bytes, HeldImage* image) {
    const std::string text(bytes.begin(), bytes.end());
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos) return false;
    std::istringstream header(text.substr(3, end - 3));
    std::string key;
    int32_t maxValue = 0;
    // Keys may come in any order. The value of an unknown key is read and dropped, so that it is
    // not taken for the next key.
    while (header >> key) {
        if (key == "WIDTH")
            header >> image->width;
        else if (key == "HEIGHT")
            header >> image->height;
        else if (key == "DEPTH")
            header >> image->channels;
        else if (key == "MAXVAL")
            header >> maxValue;
        else
            header >> key;
    }
    image->samples.assign(bytes.begin() + int64_t(end) + 7, bytes.end());
    return maxValue == 255;
}

}  // namespace

std::string producerFolder() { return ZP_PRODUCER_FILES; }

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<ProducerFile> producerFiles() {
    std::ifstream in(producerFolder() + "/manifest.txt");
    std::vector<ProducerFile> files;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = fieldsOf(line);
        ProducerFile file;
        // Eight fields, of which the third is not read.
        if (fields.size() != 8) {
            ADD_FAILURE() << "a manifest line of " << fields.size() << " fields: " << line;
            continue;
        }
        file.name = fields[0];
        file.producer = fields[1];
        file.layout = fields[3];
        // A bad expectation fails the test, but the record is still added.
        if (!parseExpectation(fields[4], &file)) ADD_FAILURE() << "an expectation the table does not know: " << line;
        std::istringstream(fields[5]) >> file.width >> file.height >> file.bitsPerPixel;
        file.chain = fields[6];
        if (fields[7] != "-") file.expectedImage = fields[7];
        files.push_back(file);
    }
    EXPECT_FALSE(files.empty()) << "no manifest in " << producerFolder();
    return files;
}

bool readHeldImage(const std::vector<uint8_t>& bytes, HeldImage* image) {
    if (bytes.size() < 3 || bytes[0] != 'P') return false;
    if (bytes[1] == '7')
        return readPam(bytes, image) && image->samples.size() == size_t(image->width) * image->height * 4;
    if (bytes[1] != '5' && bytes[1] != '6') return false;
    image->channels = bytes[1] == '5' ? 1 : 3;
    size_t at = 2;
    int32_t maxValue = 0;
    if (!headerNumber(bytes, &at, &image->width) || !headerNumber(bytes, &at, &image->height) ||
        !headerNumber(bytes, &at, &maxValue) || maxValue != 255) {
        return false;
    }
    // Just one byte is skipped after the maximum value: a sample may look like a blank too.
    image->samples.assign(bytes.begin() + int64_t(at) + 1, bytes.end());
    return image->samples.size() == size_t(image->width) * image->height * image->channels;
}
