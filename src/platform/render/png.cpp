// PNG output through stb_image_write, kept to this one file: its
// implementation is compiled here, with its functions static so that no
// other copy of the library can clash.
#include "platform/render/renderer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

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
    if (!stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4))
        return fail("the file cannot be written");
    return true;
}

}  // namespace tq::render
