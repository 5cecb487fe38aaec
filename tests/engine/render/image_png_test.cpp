// PNG files the engine writes (screenshots, portrait caches) read back to the very pixels saved;
// WebP pictures decode to theirs, and bytes that are no picture are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <webp/decode.h>
#include <webp/encode.h>

#include "engine/render/image.hpp"

using namespace velkstra;

TEST(ImagePng, EncodedImagesDecodeToTheSamePixels) {
    struct Case {
        int width, height;
    };
    // One pixel, a width that is no multiple of anything, and a frame-like size; colours that
    // change in every direction and a varying alpha exercise every byte of the row filter.
    for (const Case c : {Case{1, 1}, Case{37, 19}, Case{320, 180}}) {
        Image image(c.width, c.height);
        std::uint32_t noise = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const float grain = static_cast<float>((noise >> 24) & 0x1F) / 255.0f;
                image.set_pixel(x, y, Color(static_cast<float>(x) / static_cast<float>(c.width), static_cast<float>(y) / static_cast<float>(c.height),
                                            grain * 4.0f, 1.0f - grain));
            }
        const std::string png = image.encode_png();
        ASSERT_FALSE(png.empty());
        std::string why;
        const std::optional<Image> back = Image::decode(png, &why);
        ASSERT_TRUE(back) << why;
        ASSERT_EQ(back->width(), c.width);
        ASSERT_EQ(back->height(), c.height);
        EXPECT_EQ(back->pixels(), image.pixels()) << c.width << "x" << c.height;
    }
    EXPECT_TRUE(Image().encode_png().empty()) << "an empty image has no PNG";
}

TEST(ImageDecode, AWebpReadsToItsPixelsAndBytesThatAreNoPictureSayInvalidData) {
    Image image(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.set_pixel(x, y, Color(x / 4.0f, y / 2.0f, 0.5f, 1.0f));
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(image.pixels().data(), 5, 3, 5 * 4, &encoded);
    ASSERT_GT(size, 0u);
    const std::string webp(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    std::string why;
    const std::optional<Image> back = Image::decode(webp, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->width(), 5);
    EXPECT_EQ(back->height(), 3);
    EXPECT_EQ(back->pixels(), image.pixels());

    for (const std::string& broken : {std::string("RIFF\x10\0\0\0WEBPVP8L", 16), std::string("no picture at all")}) {
        why.clear();
        EXPECT_FALSE(Image::decode(broken, &why));
        EXPECT_EQ(why, "invalid_data");
    }
}
