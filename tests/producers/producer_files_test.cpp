// The committed producer files through the wider pair: each file's description and pixels against what
// the file holds (exact for lossless data, within the stated tolerance of libjpeg's decode for DCT), the
// refused ones with their code; and the letter's pair on the same files answering as the letter did.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "filter/result_codes.h"
#include "tests/producers/producer_manifest.h"
#include "tests/producers/wider_reading.h"

namespace {

std::string where(const HeldImage& image, int64_t sample) {
    const int64_t pixel = sample / image.channels;
    std::ostringstream text;
    text << "row " << pixel / image.width << ", column " << pixel % image.width << ", channel "
         << sample % image.channels;
    return text.str();
}

// What the letter's pair answered for a file: both results, the description and the rows' checksum.
std::string letterAnswer(const std::string& name, const Reading& reading) {
    std::ostringstream line;
    line << name << " " << reading.infoResult << " " << reading.info.format << " " << reading.info.width << " "
         << reading.info.height << " " << reading.info.bitsPerPixel << " " << (reading.loaded ? reading.loadResult : 0)
         << " " << reading.rowsSeen << " " << reading.rowChecksum;
    return line.str();
}

}  // namespace

TEST(ProducerFiles, WiderPairReadsWhatEachFileHolds) {
    const FilterModule pair = widerPair();
    for (const ProducerFile& file : producerFiles()) {
        SCOPED_TRACE(file.name + " (" + file.producer + ", " + file.layout + ")");
        const bool refused = file.expectation == Expectation::Refused;
        const Reading reading = readFile(pair, fileBytes(producerFolder() + "/" + file.name), refused);
        EXPECT_TRUE(reading.releasedAll);
        if (refused) {
            // A convention for the next step is only checked to be refused: its code is that step's to set.
            if (file.nextStep) {
                EXPECT_NE(reading.infoResult, ResultSuccess) << file.reason;
            } else {
                EXPECT_EQ(reading.infoResult, file.refusal) << file.reason;
            }
            EXPECT_NE(reading.loadResult, ResultSuccess) << "a load of a file info refuses";
            continue;
        }
        // Each case on its own: a failed case must not end the table.
        if (reading.infoResult != ResultSuccess) {
            ADD_FAILURE() << "info result " << reading.infoResult;
            continue;
        }
        if (file.expectation == Expectation::Preview) {
            // The preview's own pixels are the companion's, tested with it.
            EXPECT_EQ(reading.info.format, FormatEpsPreview) << file.reason;
            EXPECT_EQ(reading.loadResult, ResultSuccess);
            continue;
        }
        EXPECT_EQ(reading.info.format, FormatEpsRaster);
        EXPECT_EQ(reading.info.width, file.width);
        EXPECT_EQ(reading.info.height, file.height);
        EXPECT_EQ(reading.info.bitsPerPixel, file.bitsPerPixel);
        EXPECT_STREQ(reading.info.compression, file.chain.c_str());
        HeldImage expected;
        if (reading.loadResult != ResultSuccess ||
            !readHeldImage(fileBytes(producerFolder() + "/" + file.expectedImage), &expected)) {
            ADD_FAILURE() << "load result " << reading.loadResult << ", or no expected image " << file.expectedImage;
            continue;
        }
        expected = asColour(expected);
        if (reading.image.samples.size() != expected.samples.size()) {
            ADD_FAILURE() << "loaded " << reading.image.samples.size() << " samples for " << expected.samples.size();
            continue;
        }
        const int64_t difference = firstDifference(expected, reading.image, file.tolerance);
        EXPECT_EQ(difference, -1) << "first sample off: " << where(expected, difference) << ", expected "
                                  << int(expected.samples[size_t(difference)]) << ", loaded "
                                  << int(reading.image.samples[size_t(difference)]);
    }
}

// The letter's answers, pinned in letter_answers.txt from the letter's own build. With the environment
// variable ZP_LETTER_ANSWERS_OUT set, the test writes the answers it sees there instead, which is how
// the table is made again after a file of the set changes.
TEST(ProducerFiles, LetterPairKeepsItsAnswers) {
    std::map<std::string, std::string> pinned;
    std::ifstream in(std::string(ZP_PRODUCER_TESTS) + "/letter_answers.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') pinned[line.substr(0, line.find(' '))] = line;
    }
    const char* out = std::getenv("ZP_LETTER_ANSWERS_OUT");
    std::ofstream written;
    if (out != nullptr) {
        written.open(out, std::ios::binary);
        written << "# What the letter's pair (fltInfo 100, fltLoad 101) answers for each producer file:\n"
                   "# file infoResult format width height bitsPerPixel loadResult rows rowChecksum\n";
    }
    for (const ProducerFile& file : producerFiles()) {
        SCOPED_TRACE(file.name);
        const Reading reading = readFile(moduleUnderTest(), fileBytes(producerFolder() + "/" + file.name));
        EXPECT_TRUE(reading.releasedAll);
        const std::string answer = letterAnswer(file.name, reading);
        if (out != nullptr) {
            written << answer << "\n";
        } else {
            EXPECT_EQ(answer, pinned[file.name]);
        }
    }
}
