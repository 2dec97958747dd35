/*
 * Checks the platform layer's SHA-256, Base64 and PNG encoders, and its whole-file read, against
 * fixed expected results. The hash and Base64 tests walk tables of input and expected text. The
 * PNG test instead goes there and back, decoding what was encoded and comparing pixels. Failures
 * count as results too, down to the exact error text.
 */
#include <gtest/gtest.h>

#include "port/port.hpp"
#include "testing/png_reading.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::Rgba;

TEST(Encoding, Sha256IsLowerCaseHexOfTheExactBytes)
{
    const struct {
        // A std::string, not a C string, so that the case built with length 3 keeps the NUL and
        // the `b` after it.
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"/home/me/\xce\xa9mega.txt ", "9a0921806ed053434422ba15ed7720883da296eaeb3350984fcb2be22090532c"},
        {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::sha256_hex(c.bytes), c.digest) << c.bytes;
}

TEST(Encoding, Base64IsTheStandardAlphabetWithPadding)
{
    // The vectors of RFC 4648, then bytes that need `/` and `+` and a NUL.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
        {std::string("\xfb\xef", 2), "++8="},
    };
    // For example ff fe 00 splits into the six-bit values 63, 63, 56, 0, which gives `//4A`; fb ef
    // gives 62, 62, 60 and one pad, `++8=`.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(platform::base64_encode(bytes), text);
    // Long input stays on one line.
    EXPECT_EQ(platform::base64_encode(std::string(300, 'x')).find('\n'), std::string::npos);
}

TEST(Encoding, PngKeepsEveryPixelAndAlphaExactly)
{
    // Translucent pixels show whether anything premultiplies or drops alpha.
    const auto image = nimbrel::testing::two_band_image(6, {0x10, 0x80, 0xF0, 0x40}, {0xFF, 0x00, 0x7F, 0x00});
    const auto png = platform::encode_png(image);
    ASSERT_TRUE(png) << png.error();
    const auto decoded = nimbrel::testing::decode_png(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 6u);
    EXPECT_EQ(decoded->height, 6u);
    // Premultiplying would turn 0x10 at alpha 0x40 into about 4, and wipe the colour of the band
    // whose alpha is 0.
    EXPECT_EQ(decoded->pixels, image.pixels);
}

TEST(Encoding, PngRefusesImagesWithoutEnoughPixels)
{
    EXPECT_FALSE(platform::encode_png(platform::RgbaImage{0, 0, {}}));
    EXPECT_FALSE(platform::encode_png(platform::RgbaImage{4, 0, {}}));
    auto short_image = nimbrel::testing::two_band_image(4, {}, {});
    // One element fewer than width and height call for, so the encoder has to compare the buffer
    // with the size.
    short_image.pixels.pop_back();
    EXPECT_EQ(platform::encode_png(short_image).error(), "Could not build icon image");
}

// The texts are the C library's; tests/win32 checks Windows' own.
#ifndef _WIN32
TEST(Files, ReadFileGivesTheBytesOrTheSystemsText)
{
    nimbrel::testing::TempFolder folder;
    const std::string bytes("\x89PNG\0\r\n", 7);
    nimbrel::testing::write_file(folder.path() / "a.bin", bytes);
    EXPECT_EQ(platform::read_file(folder.path() / "a.bin").value(), bytes);
    EXPECT_EQ(platform::read_file(folder.path() / "missing").error(), "No such file or directory (os error 2)");
    // On Linux open() accepts a folder and only read() fails, so checking the opening alone would
    // miss this.
    EXPECT_EQ(platform::read_file(folder.path()).error(), "Is a directory (os error 21)");
}
#endif
