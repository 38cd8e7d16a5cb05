// PNG output through stb_image_write, kept to this one file: its
// implementation is compiled here, with its functions static so that no
// other copy of the library can clash.
#include "platform/render/renderer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tq::render {

bool writePng(const Image& image, const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return fail("the image is empty");
    if (file.has_parent_path() && !std::filesystem::is_directory(file.parent_path()))
        return fail("the folder \"" + file.parent_path().string() + "\" does not exist");
    // Encoded in memory, then written and closed with every step checked: a
    // full disk must not leave a cut-off file behind a report of success.
    std::vector<unsigned char> png;
    auto append = [](void* out, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(
            static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4))
        return fail("the image cannot be encoded");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return fail(std::string("the file cannot be opened: ") + std::strerror(errno));
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    const std::string why = std::strerror(written ? errno : writeErrno);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
    return fail("the file cannot be written: " + why);
}

}  // namespace tq::render
